'use strict';
// GitHub Actions over REST: a repository's workflow runs (GET /repos/:o/:r/actions/runs) and a
// run's jobs with their steps (GET /repos/:o/:r/actions/runs/:id/jobs), in the shapes of GitHub's
// OpenAPI description. A "created" search serves only the first 1,000 runs of its range, as GitHub
// does, while total_count still counts them all.

const shapes = require('./shapes');
const { iso } = require('../time');

const RUNS_DOCS = 'https://docs.github.com/rest/actions/workflow-runs#list-workflow-runs-for-a-repository';
const JOBS_DOCS = 'https://docs.github.com/rest/actions/workflow-jobs#list-jobs-for-a-workflow-run';
const SEARCH_CAP = 1000;

function notFound(docs) {
  return { status: 404, body: { message: 'Not Found', documentation_url: docs, status: '404' } };
}

function unprocessable(message, docs) {
  return { status: 422, body: { message, documentation_url: docs, status: '422' } };
}

function paging(query) {
  const perPage = query.per_page === undefined ? 30 : Number(query.per_page);
  const page = query.page === undefined ? 1 : Number(query.page);
  if (!Number.isInteger(perPage) || !Number.isInteger(page) || page < 1 || perPage < 1) return null;
  return { perPage: Math.min(perPage, 100), page };
}

// GitHub's "created" qualifier: "A..B" (both ends included, "*" open), ">=A", "<=B", ">A", "<B"
// or one day "YYYY-MM-DD". Gives [from, through] in milliseconds, or null when it does not parse.
function createdRange(text) {
  if (text === undefined) return [-Infinity, Infinity];
  const at = (t, end) => {
    if (t === '*') return end ? Infinity : -Infinity;
    if (/^\d{4}-\d{2}-\d{2}$/.test(t)) return Date.parse(`${t}T00:00:00Z`) + (end ? 86400000 - 1000 : 0);
    const ms = Date.parse(t);
    return Number.isNaN(ms) ? null : ms;
  };
  let from;
  let through;
  const dots = text.indexOf('..');
  if (dots >= 0) {
    from = at(text.slice(0, dots), false);
    through = at(text.slice(dots + 2), true);
  } else if (text.startsWith('>=')) {
    from = at(text.slice(2), false);
    through = Infinity;
  } else if (text.startsWith('<=')) {
    from = -Infinity;
    through = at(text.slice(2), true);
  } else if (text.startsWith('>')) {
    from = at(text.slice(1), false);
    through = Infinity;
    if (from !== null) from += 1000;
  } else if (text.startsWith('<')) {
    from = -Infinity;
    through = at(text.slice(1), true);
    if (through !== null) through -= 1000;
  } else {
    from = at(text, false);
    through = at(text, true);
  }
  return from === null || through === null ? null : [from, through];
}

// An actor by login; one the world does not know still answers in the user's shape.
function simpleUser(ctx, login) {
  return shapes.simpleUser(ctx, ctx.world.user(login) || { __typename: 'User', login, databaseId: 1, id: 'U_0' });
}

const minimalRepository = shapes.minimalRepository;

function runJson(ctx, run) {
  const api = ctx.api.replace(/\/$/, '');
  const repo = run.repo;
  const url = `${api}/repos/${repo.nameWithOwner}/actions/runs/${run.id}`;
  const prs = run.pullRequest && run.pullRequest.number
    ? [{ id: run.pullRequest.databaseId || run.pullRequest.number, number: run.pullRequest.number, url: `${api}/repos/${repo.nameWithOwner}/pulls/${run.pullRequest.number}`, head: { ref: run.headBranch, sha: run.headSha, repo: { id: repo.databaseId || 1, url: `${api}/repos/${repo.nameWithOwner}`, name: repo.name } }, base: { ref: repo.defaultBranch, sha: run.headSha, repo: { id: repo.databaseId || 1, url: `${api}/repos/${repo.nameWithOwner}`, name: repo.name } } }]
    : [];
  return {
    id: run.id, name: run.workflow.name, node_id: `WFR_${run.id}`, check_suite_id: run.id + 1, check_suite_node_id: `CS_${run.id}`,
    head_branch: run.headBranch, head_sha: run.headSha, path: run.workflow.path, display_title: `${run.workflow.name} #${run.runNumber}`,
    run_number: run.runNumber, event: run.event, status: run.status, conclusion: run.conclusion, workflow_id: run.workflow.id,
    url, html_url: `${ctx.web}/${repo.nameWithOwner}/actions/runs/${run.id}`,
    pull_requests: ctx.query.exclude_pull_requests === 'true' ? [] : prs,
    created_at: iso(run.createdAt), updated_at: iso(run.updatedAt),
    actor: simpleUser(ctx, run.actor), triggering_actor: simpleUser(ctx, run.actor),
    run_attempt: run.runAttempt, referenced_workflows: [], run_started_at: iso(run.startedAt),
    jobs_url: `${url}/jobs`, logs_url: `${url}/logs`, check_suite_url: `${api}/repos/${repo.nameWithOwner}/check-suites/${run.id + 1}`,
    artifacts_url: `${url}/artifacts`, cancel_url: `${url}/cancel`, rerun_url: `${url}/rerun`,
    previous_attempt_url: run.runAttempt > 1 ? `${url}/attempts/${run.runAttempt - 1}` : null,
    workflow_url: `${api}/repos/${repo.nameWithOwner}/actions/workflows/${run.workflow.id}`,
    head_commit: { id: run.headSha, tree_id: run.headSha.split('').reverse().join(''), message: `Work on ${run.headBranch || 'main'}`, timestamp: iso(run.createdAt), author: { name: run.actor, email: `${run.actor}@users.noreply.github.com` }, committer: { name: run.actor, email: `${run.actor}@users.noreply.github.com` } },
    repository: minimalRepository(ctx, repo), head_repository: minimalRepository(ctx, repo),
  };
}

// A step's times as GitHub's own example writes them: milliseconds and an offset from UTC
// ("2020-01-20T09:42:40.000-08:00").
function offsetTime(ms) {
  if (ms === null || ms === undefined) return null;
  const shifted = new Date(ms - 8 * 3600 * 1000).toISOString();
  return `${shifted.slice(0, 23)}-08:00`;
}

function jobJson(ctx, run, job) {
  const api = ctx.api.replace(/\/$/, '');
  const repo = run.repo;
  return {
    id: job.id, run_id: run.id, run_url: `${api}/repos/${repo.nameWithOwner}/actions/runs/${run.id}`, run_attempt: job.attempt,
    node_id: `CR_${job.id}`, head_sha: run.headSha, url: `${api}/repos/${repo.nameWithOwner}/actions/jobs/${job.id}`,
    html_url: `${ctx.web}/${repo.nameWithOwner}/actions/runs/${run.id}/job/${job.id}`, status: job.status, conclusion: job.conclusion,
    created_at: iso(job.createdAt), started_at: iso(job.startedAt), completed_at: iso(job.completedAt), name: job.name,
    steps: job.steps.map((s) => ({ name: s.name, status: s.status, conclusion: s.conclusion, number: s.number, started_at: offsetTime(s.startedAt), completed_at: offsetTime(s.completedAt) })),
    check_run_url: `${api}/repos/${repo.nameWithOwner}/check-runs/${job.id}`, labels: job.labels,
    runner_id: job.status === 'queued' ? null : 1000 + (job.id % 400), runner_name: job.status === 'queued' ? null : job.runnerName,
    runner_group_id: job.status === 'queued' ? null : 1, runner_group_name: job.status === 'queued' ? null : 'GitHub Actions',
    workflow_name: run.workflow.name, head_branch: run.headBranch,
  };
}

function listRuns(ctx) {
  const [owner, name] = ctx.params.map(decodeURIComponent);
  const repo = ctx.world.repository(owner, name);
  if (!repo) return notFound(RUNS_DOCS);
  const paged = paging(ctx.query);
  if (!paged) return unprocessable('Invalid request.', RUNS_DOCS);
  const range = createdRange(ctx.query.created);
  if (!range) return unprocessable('Invalid request.\n\nInvalid value for created.', RUNS_DOCS);
  const [from, through] = range;
  const matching = (repo.runs || []).filter((r) => r.createdAt >= from && r.createdAt <= through);
  matching.sort((a, b) => b.createdAt - a.createdAt || b.id - a.id);
  const served = ctx.query.created === undefined ? matching : matching.slice(0, SEARCH_CAP);
  const start = (paged.page - 1) * paged.perPage;
  const page = served.slice(start, start + paged.perPage);
  return { status: 200, body: { total_count: matching.length, workflow_runs: page.map((r) => runJson(ctx, r)) }, headers: shapes.pageLinks(ctx, served.length, paged.perPage, paged.page) };
}

function listJobs(ctx) {
  const [owner, name, idText] = ctx.params.map(decodeURIComponent);
  const repo = ctx.world.repository(owner, name);
  const run = repo && /^\d+$/.test(idText) ? ctx.world.runsById.get(Number(idText)) : null;
  if (!repo || !run || run.repo !== repo) return notFound(JOBS_DOCS);
  const paged = paging(ctx.query);
  if (!paged) return unprocessable('Invalid request.', JOBS_DOCS);
  const filter = ctx.query.filter === undefined ? 'latest' : ctx.query.filter;
  if (filter !== 'latest' && filter !== 'all') return unprocessable('Invalid request.\n\nInvalid value for filter.', JOBS_DOCS);
  const jobs = [];
  const first = filter === 'all' ? 1 : run.runAttempt;
  for (let attempt = first; attempt <= run.runAttempt; attempt++) jobs.push(...ctx.world.jobsFor(run, attempt));
  const start = (paged.page - 1) * paged.perPage;
  return { status: 200, body: { total_count: jobs.length, jobs: jobs.slice(start, start + paged.perPage).map((j) => jobJson(ctx, run, j)) }, headers: shapes.pageLinks(ctx, jobs.length, paged.perPage, paged.page) };
}

module.exports = {
  routes: [
    { method: 'GET', path: /^\/repos\/([^/]+)\/([^/]+)\/actions\/runs$/, handler: listRuns },
    { method: 'GET', path: /^\/repos\/([^/]+)\/([^/]+)\/actions\/runs\/([^/]+)\/jobs$/, handler: listJobs },
  ],
  createdRange,
};
