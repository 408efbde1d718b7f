'use strict';
// The session pull-request query: a search by head branch and lookups by address, answered with
// the check runs, commit statuses, reviews and open threads of the demo session's pull request.

const test = require('node:test');
const assert = require('node:assert');
const { startSim, graphql } = require('./helpers');

const FRAGMENT = `fragment SessionPR on PullRequest {
  id number title url state isDraft reviewDecision mergeable
  author { login }
  repository { nameWithOwner }
  commits(last: 1) { nodes { commit { statusCheckRollup { contexts(first: 80) { nodes {
    __typename
    ... on CheckRun { name status conclusion detailsUrl checkSuite { workflowRun { databaseId } } }
    ... on StatusContext { context state targetUrl }
  } } } } } }
  reviews(last: 30) { nodes { id author { login } state body url } }
  reviewThreads(first: 60) { nodes { id isResolved isOutdated path line originalLine
    comments(first: 20) { nodes { author { login } body url } } } }
}`;

const QUERY = `query($q: String!, $u0: URI!, $u1: URI!) {
  search(type: ISSUE, query: $q, first: 10) { nodes { ...SessionPR } }
  u0: resource(url: $u0) { ...SessionPR }
u1: resource(url: $u1) { ...SessionPR }
}
${FRAGMENT}`;

test('a session finds its pull request by branch and by address, with checks and open threads', async () => {
  const { sim, base, token, close } = await startSim({ preset: 'demo', seed: 1 });
  try {
    const pr = sim.world.sessionPull;
    assert.ok(pr, 'the demo world has a session pull request');
    const url = `${base}/${pr.repo.nameWithOwner}/pull/${pr.number}`;
    const res = await graphql(base, token, QUERY, { q: `org:acme is:pr head:${pr.headRefName}`, u0: url, u1: `${base}/acme/nothing/pull/1` });
    assert.strictEqual(res.status, 200, JSON.stringify(res.body));
    const data = res.body.data;
    assert.deepStrictEqual(data.search.nodes.map((n) => n.number), [pr.number]);
    assert.strictEqual(data.u0.number, pr.number);
    assert.strictEqual(data.u1, null);
    const contexts = data.u0.commits.nodes[0].commit.statusCheckRollup.contexts.nodes;
    assert.deepStrictEqual(contexts.map((c) => c.name || c.context), ['lint', 'test', 'e2e', 'docs', 'ci/coverage']);
    assert.strictEqual(contexts[1].conclusion, 'FAILURE');
    assert.strictEqual(contexts[1].checkSuite.workflowRun.databaseId, 900001 + pr.number);
    assert.strictEqual(contexts[3].checkSuite.workflowRun, null);
    assert.strictEqual(contexts[4].__typename, 'StatusContext');
    const threads = data.u0.reviewThreads.nodes;
    assert.deepStrictEqual(threads.map((t) => t.isResolved), [false, true]);
    assert.strictEqual(threads[0].comments.nodes.length, 2);
    assert.ok(threads[0].comments.nodes[0].url.includes(`/pull/${pr.number}#discussion_r`));
  } finally {
    await close();
  }
});

test('an issue address resolves to an issue, which the fragment selects nothing of', async () => {
  const { sim, base, token, close } = await startSim();
  try {
    const issue = sim.world.issues.find((i) => i.repo.owner.login === 'acme');
    const res = await graphql(base, token, QUERY, { q: 'org:acme is:pr head:no-such-branch', u0: `${base}/${issue.repo.nameWithOwner}/issues/${issue.number}`, u1: 'https://elsewhere.example.com/acme/api/pull/1' });
    assert.strictEqual(res.status, 200, JSON.stringify(res.body));
    assert.deepStrictEqual(res.body.data.search.nodes, []);
    assert.deepStrictEqual(res.body.data.u0, {});
    assert.strictEqual(res.body.data.u1, null);
  } finally {
    await close();
  }
});
