'use strict';
// The part of seed-from-simulator for reads a first sync does not make and for what the program
// stores of them: the Actions runs and jobs pages, a review's REST reads and its post, the review
// watcher's search, the stand-in claude's answers to the program's own prompts, and (through
// dovrin-fuzz-seed, the program's own encoders) the work-log and Actions caches, field notes,
// table columns, view keys, prompt snippets and the Ask workspace record.
// Usage: node fuzz/seed-reads.js <simulator base> <corpus> <dovrin-fuzz-seed> [token]
const { execFileSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');

const claude = path.join(__dirname, '..', 'tests', 'support', 'fake-claude', 'claude');

function write(corpus, target, name, bytes) {
  fs.mkdirSync(path.join(corpus, target), { recursive: true });
  fs.writeFileSync(path.join(corpus, target, name), bytes);
}

async function graphql(base, token, query, variables = {}) {
  const reply = await fetch(base + '/graphql', {
    method: 'POST',
    headers: { Authorization: 'bearer ' + token, 'Content-Type': 'application/json' },
    body: JSON.stringify({ query, variables }),
  });
  return Buffer.from(await reply.arrayBuffer());
}

async function rest(base, token, url, init = {}) {
  const reply = await fetch(base + url, Object.assign({}, init, {
    headers: Object.assign({ Authorization: 'bearer ' + token, Accept: 'application/vnd.github+json' }, init.headers || {}),
  }));
  return Buffer.from(await reply.arrayBuffer());
}

// Each repository's newest page of runs, as the Actions sync asks for a month of them, and the jobs
// of every attempt of its first runs.
async function seedActions(base, token, corpus, answers, repos) {
  const end = new Date();
  const start = new Date(end.getTime() - 30 * 86400 * 1000);
  const created = `${start.toISOString().slice(0, 19)}Z..${end.toISOString().slice(0, 19)}Z`;
  let kept = 0;
  for (const repo of repos) {
    const runs = await rest(base, token, `/repos/${repo}/actions/runs?created=${encodeURIComponent(created)}` +
      '&exclude_pull_requests=true&page=1&per_page=100');
    const page = JSON.parse(runs);
    if (!page.workflow_runs || page.workflow_runs.length === 0) continue;
    // Small seeds: a few runs of the page are enough to reach every field.
    page.workflow_runs = page.workflow_runs.slice(0, 2);
    const bytes = Buffer.from(JSON.stringify(page));
    write(corpus, 'actions_pages', `sim-runs-${repo.replace('/', '_')}.json`, bytes);
    fs.writeFileSync(path.join(answers, `runs-${repo.replace('/', '_')}.json`), bytes);
    for (const run of page.workflow_runs.slice(0, 2)) {
      const jobs = await rest(base, token, `/repos/${repo}/actions/runs/${run.id}/jobs?filter=all&page=1&per_page=100`);
      write(corpus, 'actions_pages', `sim-jobs-${run.id}.json`, jobs);
      fs.writeFileSync(path.join(answers, `jobs-${run.id}.json`), jobs);
    }
    if (++kept === 2) break;
  }
  write(corpus, 'actions_pages', 'sim-runs-not-found.json', await rest(base, token, '/repos/acme/none/actions/runs?page=1&per_page=100'));
  write(corpus, 'actions_pages', 'sim-runs-bad-range.json',
    await rest(base, token, `/repos/${repos[0]}/actions/runs?created=yesterday&page=1&per_page=100`));
  return kept;
}

// A pull request as the review reads it: the pull request, its files, its reviews, a post that
// GitHub takes and one it refuses.
async function seedReview(base, token, corpus, pull) {
  const [repo, number] = [pull.repository.nameWithOwner, pull.number];
  const at = `/repos/${repo}/pulls/${number}`;
  write(corpus, 'review_replies', 'sim-pull.json', await rest(base, token, at));
  write(corpus, 'review_replies', 'sim-files.json', await rest(base, token, `${at}/files?page=1&per_page=100`));
  write(corpus, 'review_replies', 'sim-not-found.json', await rest(base, token, `/repos/${repo}/pulls/999999`));
  const head = JSON.parse(await rest(base, token, at)).head.sha;
  const post = (body) => rest(base, token, `${at}/reviews`, {
    method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(body),
  });
  write(corpus, 'review_replies', 'sim-posted.json', await post({ commit_id: head, event: 'COMMENT', body: 'Looks careful.', comments: [] }));
  write(corpus, 'review_replies', 'sim-refused.json', await post({ commit_id: head, event: 'REQUEST_CHANGES', body: '', comments: [] }));
  write(corpus, 'review_replies', 'sim-reviews.json', await rest(base, token, `${at}/reviews?page=1&per_page=100`));
}

// The stand-in claude's answers to the program's prompts, each run as the program runs a one-shot.
function seedClaude(corpus, prompts) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'seed-claude-'));
  try {
    for (const name of fs.readdirSync(prompts)) {
      const reply = execFileSync(claude, ['-p', '--output-format', 'text'], {
        input: fs.readFileSync(path.join(prompts, name)),
        env: Object.assign({}, process.env, { FAKE_CLAUDE_DIR: folder }),
        cwd: folder,
      });
      write(corpus, 'claude_replies', `sim-${path.basename(name, '.txt')}.txt`, reply);
    }
  } finally {
    fs.rmSync(folder, { recursive: true, force: true });
  }
}

async function seedReads(base, corpus, seedTool, token) {
  token = token || (await (await fetch(base + '/_sim/token', { method: 'POST' })).json()).token;
  const answers = fs.mkdtempSync(path.join(os.tmpdir(), 'seed-answers-'));
  try {
    const queries = JSON.parse(execFileSync(seedTool, ['queries']));
    const watch = await graphql(base, token, queries.watch);
    write(corpus, 'review_watch', 'sim-watch.json', watch);
    write(corpus, 'review_watch', 'sim-unauthorized.json', await graphql(base, 'nope', queries.watch));

    const workLog = await graphql(base, token, queries.workLog, { q: queries.workLogSearch, cursor: null });
    fs.writeFileSync(path.join(answers, 'worklog.json'), workLog);

    fs.writeFileSync(path.join(answers, 'issues.json'), await graphql(base, token, `query {
      search(type: ISSUE, query: "org:acme is:issue is:open sort:created-desc", first: 4) { pageInfo { hasNextPage endCursor }
        nodes { ... on Issue { id number title url repository { nameWithOwner } } } } }`));
    fs.writeFileSync(path.join(answers, 'board.json'), await graphql(base, token, `query {
      organization(login: "acme") { projectV2(number: 1) { fields(first: 50) { nodes {
        ... on ProjectV2FieldCommon { id name dataType }
        ... on ProjectV2SingleSelectField { options { id name color description } } } } } } }`));

    const repos = JSON.parse(await graphql(base, token, `query { organization(login: "acme") {
      repositories(first: 10) { nodes { nameWithOwner } } } }`)).data.organization.repositories.nodes.map((n) => n.nameWithOwner);
    console.log(`${await seedActions(base, token, corpus, answers, repos)} repositories' runs kept`);

    const pulls = JSON.parse(await graphql(base, token, `query {
      search(type: ISSUE, query: "org:acme is:pr is:open", first: 1) {
        nodes { ... on PullRequest { number repository { nameWithOwner } author { login } } } } }`)).data.search.nodes;
    if (pulls.length) {
      await seedReview(base, token, corpus, pulls[0]);
      // The watcher of the pull request's author sees it among their own.
      const author = await (await fetch(base + '/_sim/token', {
        method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify({ login: pulls[0].author.login }),
      })).json();
      write(corpus, 'review_watch', 'sim-watch-author.json', await graphql(base, author.token, queries.watch));
    }

    const prompts = path.join(answers, 'prompts');
    fs.mkdirSync(prompts);
    execFileSync(seedTool, ['prompts', answers, prompts]);
    seedClaude(corpus, prompts);
    execFileSync(seedTool, ['write', answers, corpus], { stdio: 'inherit' });
  } finally {
    fs.rmSync(answers, { recursive: true, force: true });
  }
}

module.exports = { graphql, seedReads };

if (require.main === module) {
  const [base, corpus, seedTool, token] = process.argv.slice(2);
  seedReads(base, corpus, seedTool, token).catch((error) => {
    console.error(error);
    process.exit(1);
  });
}
