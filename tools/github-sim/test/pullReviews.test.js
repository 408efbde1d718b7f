'use strict';
// The REST routes a review with Claude uses: a pull request, its changed files page by page with
// patches that match their counts, and reviews posted, refused and read back through GraphQL.

const test = require('node:test');
const assert = require('node:assert');
const { startSim, graphql, restGet } = require('./helpers');

async function restPost(base, token, path, body) {
  const res = await fetch(`${base}/${path}`, {
    method: 'POST',
    headers: { Accept: 'application/vnd.github+json', 'Content-Type': 'application/json', Authorization: `Bearer ${token}` },
    body: JSON.stringify(body),
  });
  return { status: res.status, body: await res.json() };
}

function counts(patch) {
  const lines = patch.split('\n').slice(1);
  return { additions: lines.filter((l) => l.startsWith('+')).length, deletions: lines.filter((l) => l.startsWith('-')).length };
}

test('the demo asks mara to review pull requests of 1, 100, 101 and 250 files', async () => {
  const { sim, base, token, close } = await startSim({ preset: 'demo', seed: 1 });
  try {
    const pulls = sim.world.reviewPulls;
    assert.deepStrictEqual(pulls.map((p) => p.files.length), [1, 100, 101, 250]);
    for (const pr of pulls) {
      const path = `repos/${pr.repo.nameWithOwner}/pulls/${pr.number}`;
      const pull = await restGet(base, token, path);
      assert.strictEqual(pull.status, 200);
      assert.strictEqual(pull.body.title, pr.title);
      assert.match(pull.body.head.sha, /^[0-9a-f]{40}$/);
      const seen = [];
      for (let page = 1; ; page++) {
        const files = await restGet(base, token, `${path}/files?per_page=100&page=${page}`);
        assert.strictEqual(files.status, 200);
        seen.push(...files.body);
        if (files.body.length < 100) break;
      }
      assert.strictEqual(seen.length, pr.files.length);
      for (const file of seen) {
        if (file.patch !== undefined) assert.deepStrictEqual(counts(file.patch), { additions: file.additions, deletions: file.deletions }, file.filename);
      }
      if (pr.files.length === 250) {
        const renamed = seen.find((f) => f.status === 'renamed' && f.additions === 0);
        assert.strictEqual(renamed.previous_filename, 'src/config.ts');
        assert.strictEqual(renamed.patch, undefined);
        const binary = seen.find((f) => f.filename.endsWith('.png'));
        assert.strictEqual(binary.patch, undefined);
      }
    }
  } finally {
    await close();
  }
});

test('GraphQL and REST give one pull request the same file count and line totals', async () => {
  const { sim, base, token, close } = await startSim({ preset: 'demo', seed: 1 });
  try {
    const pulls = [...sim.world.reviewPulls, sim.world.pulls.find((p) => !p.files)];
    for (const pr of pulls) {
      const rest = await restGet(base, token, `repos/${pr.repo.nameWithOwner}/pulls/${pr.number}`);
      const files = [];
      for (let page = 1; ; page++) {
        const got = await restGet(base, token, `repos/${pr.repo.nameWithOwner}/pulls/${pr.number}/files?per_page=100&page=${page}`);
        files.push(...got.body);
        if (got.body.length < 100) break;
      }
      const read = await graphql(base, token, `query($o: String!, $n: String!, $k: Int!) { repository(owner: $o, name: $n) { pullRequest(number: $k) { changedFiles additions deletions } } }`,
        { o: pr.repo.owner.login, n: pr.repo.name, k: pr.number });
      const g = read.body.data.repository.pullRequest;
      const fromFiles = { changedFiles: files.length, additions: files.reduce((n, f) => n + f.additions, 0), deletions: files.reduce((n, f) => n + f.deletions, 0) };
      assert.deepStrictEqual(g, fromFiles, `${pr.repo.nameWithOwner}#${pr.number}`);
      assert.deepStrictEqual({ changedFiles: rest.body.changed_files, additions: rest.body.additions, deletions: rest.body.deletions }, fromFiles);
    }
  } finally {
    await close();
  }
});

test('files stop at 3,000 and per_page at 100', async () => {
  const { sim, base, token, close } = await startSim({ preset: 'small', seed: 7 });
  try {
    const pr = sim.world.pulls.find((p) => p.state === 'OPEN');
    pr.files = Array.from({ length: 3500 }, (_, i) => ({ filename: `f${i}.txt`, status: 'added', additions: 1, deletions: 0 }));
    const path = `repos/${pr.repo.nameWithOwner}/pulls/${pr.number}/files`;
    const first = await restGet(base, token, `${path}?per_page=250&page=1`);
    assert.strictEqual(first.body.length, 100);
    assert.match(first.headers.get('link'), new RegExp(`<${base}/${path}\\?per_page=250&page=30>; rel="last"`));
    assert.strictEqual((await restGet(base, token, `${path}?per_page=100&page=30`)).body.length, 100);
    assert.strictEqual((await restGet(base, token, `${path}?per_page=100&page=31`)).body.length, 0);
    assert.strictEqual((await restGet(base, token, 'repos/acme/nothing/pulls/1')).status, 404);
  } finally {
    await close();
  }
});

test('a posted review lands in the world, and GitHub\'s refusals are kept', async () => {
  const { sim, base, token, close } = await startSim({ preset: 'demo', seed: 1 });
  try {
    const pr = sim.world.reviewPulls[0];
    const path = `repos/${pr.repo.nameWithOwner}/pulls/${pr.number}`;
    const sha = (await restGet(base, token, path)).body.head.sha;
    const outside = await restPost(base, token, `${path}/reviews`, { commit_id: sha, event: 'COMMENT', body: 'x', comments: [{ path: pr.files[0].filename, line: 999, side: 'RIGHT', body: 'no' }] });
    assert.strictEqual(outside.status, 422);
    assert.deepStrictEqual(outside.body.errors, ['Line could not be resolved']);

    const posted = await restPost(base, token, `${path}/reviews`, { commit_id: sha, event: 'COMMENT', body: 'Looks fine.', comments: [{ path: pr.files[0].filename, line: 1, side: 'RIGHT', body: 'Nice.' }] });
    assert.strictEqual(posted.status, 200, JSON.stringify(posted.body));
    assert.strictEqual(posted.body.state, 'COMMENTED');
    assert.strictEqual(posted.body.commit_id, sha);
    assert.match(posted.body.html_url, new RegExp(`/pull/${pr.number}#pullrequestreview-\\d+$`));
    const listed = await restGet(base, token, `${path}/reviews?per_page=100`);
    assert.ok(listed.body.some((r) => r.user.login === 'mara' && r.body === 'Looks fine.' && r.commit_id === sha));

    const read = await graphql(base, token, `query($o: String!, $n: String!, $k: Int!) { repository(owner: $o, name: $n) { pullRequest(number: $k) {
      reviewDecision reviews(last: 5) { nodes { author { login } state body } } reviewRequests(first: 20) { nodes { requestedReviewer { ... on User { login } } } } } } }`,
    { o: pr.repo.owner.login, n: pr.repo.name, k: pr.number });
    const node = read.body.data.repository.pullRequest;
    assert.deepStrictEqual(node.reviews.nodes.at(-1), { author: { login: 'mara' }, state: 'COMMENTED', body: 'Looks fine.' });
    assert.ok(!node.reviewRequests.nodes.some((r) => r.requestedReviewer && r.requestedReviewer.login === 'mara'));

    // The line comment is the review's, and a thread of its own on the pull request.
    const inline = await graphql(base, token, `query($o: String!, $n: String!, $k: Int!) { repository(owner: $o, name: $n) { pullRequest(number: $k) {
      reviews(last: 1) { nodes { body comments(first: 10) { totalCount nodes { body path line author { login } url } } } }
      reviewThreads(first: 20) { nodes { isResolved path line comments(first: 5) { nodes { body pullRequestReview { body } } } } } } } }`,
    { o: pr.repo.owner.login, n: pr.repo.name, k: pr.number });
    assert.deepStrictEqual(inline.body.errors, undefined);
    const last = inline.body.data.repository.pullRequest;
    const review = last.reviews.nodes[0];
    assert.strictEqual(review.comments.totalCount, 1);
    assert.deepStrictEqual({ ...review.comments.nodes[0], url: undefined }, { body: 'Nice.', path: pr.files[0].filename, line: 1, author: { login: 'mara' }, url: undefined });
    assert.match(review.comments.nodes[0].url, new RegExp(`/pull/${pr.number}#discussion_r\\d+$`));
    const thread = last.reviewThreads.nodes.find((t) => t.comments.nodes.some((c) => c.body === 'Nice.'));
    assert.deepStrictEqual(thread, { isResolved: false, path: pr.files[0].filename, line: 1, comments: { nodes: [{ body: 'Nice.', pullRequestReview: { body: 'Looks fine.' } }] } });
    assert.strictEqual((await restGet(base, token, path)).body.review_comments, 1);

    const own = sim.world.pulls.find((p) => p.state === 'OPEN' && p.author === 'mara');
    const mine = await restPost(base, token, `repos/${own.repo.nameWithOwner}/pulls/${own.number}/reviews`, { event: 'APPROVE', body: '' });
    assert.strictEqual(mine.status, 422);
    assert.deepStrictEqual(mine.body.errors, ['Can not approve your own pull request']);
  } finally {
    await close();
  }
});

test('whatever the day the demo is made, mara is asked to review pull requests of 1, 100, 101 and 250 files', () => {
  const { buildWorld } = require('../src/world');
  for (const day of ['2025-06-02', '2026-12-19', '2026-12-20', '2027-03-03']) {
    const world = buildWorld({ preset: 'demo', seed: 1, now: Date.parse(`${day}T10:00:00Z`) });
    assert.deepStrictEqual(world.reviewPulls.map((p) => p.files.length), [1, 100, 101, 250], day);
    for (const pr of world.reviewPulls) {
      assert.ok(pr.reviewRequests.some((r) => r.kind === 'User' && r.login === world.viewerLogin), day);
      assert.ok(!pr.isDraft && pr.state === 'OPEN', day);
    }
  }
});
