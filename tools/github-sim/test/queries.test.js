'use strict';
// Each query the application sends today answered with data of the right shape: the
// profile, the snapshot searches with their fragments, members, teams, the personal-account
// look-up, viewer organisations, counts and item detail. Query texts are the application's.

const test = require('node:test');
const assert = require('node:assert/strict');
const { startSim, graphql, Q } = require('./helpers');

// A shape: 'string', 'int', 'bool', 'url', 'time' (whole-second UTC), a leading '?' for
// nullable, [shape] for a list, { key: shape } for an object with exactly those keys.
function check(value, shape, path = '$') {
  if (typeof shape === 'string') {
    if (shape.startsWith('?')) {
      if (value === null) return;
      shape = shape.slice(1);
    }
    const ok = {
      string: () => typeof value === 'string',
      int: () => Number.isInteger(value),
      bool: () => typeof value === 'boolean',
      url: () => typeof value === 'string' && /^http:\/\/127\.0\.0\.1:\d+\//.test(value),
      time: () => typeof value === 'string' && /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ$/.test(value),
    }[shape];
    assert.ok(ok && ok(), `${path}: expected ${shape}, got ${JSON.stringify(value)}`);
    return;
  }
  if (Array.isArray(shape)) {
    assert.ok(Array.isArray(value), `${path}: expected a list`);
    value.forEach((v, i) => check(v, shape[0], `${path}[${i}]`));
    return;
  }
  if (shape && shape.nullable) {
    if (value === null) return;
    shape = shape.of;
  }
  assert.ok(value && typeof value === 'object', `${path}: expected an object, got ${JSON.stringify(value)}`);
  assert.deepEqual(Object.keys(value).sort(), Object.keys(shape).sort(), `${path}: keys`);
  for (const [k, s] of Object.entries(shape)) check(value[k], s, `${path}.${k}`);
}
const nullable = (of) => ({ nullable: true, of });

const rateLimit = { cost: 'int', remaining: 'int', limit: 'int', resetAt: 'time' };
const pageInfo = { hasNextPage: 'bool', endCursor: '?string' };
const actor = { login: 'string', avatarUrl: 'url' };
const linked = { id: 'string', number: 'int', title: 'string', url: 'url', state: 'string', repository: { nameWithOwner: 'string' } };
const pullRequest = {
  id: 'string', number: 'int', title: 'string', url: 'url', isDraft: 'bool', state: 'string', createdAt: 'time', updatedAt: 'time',
  mergedAt: '?time', reviewDecision: '?string', additions: 'int', deletions: 'int',
  commits: { nodes: [{ commit: { statusCheckRollup: nullable({ state: 'string' }) } }] },
  repository: { nameWithOwner: 'string' }, author: nullable(actor),
  assignees: { nodes: [actor] },
  reviewRequests: { nodes: [{ requestedReviewer: 'any' }] },
  latestReviews: { nodes: [{ author: nullable(actor) }] },
  closingIssuesReferences: { nodes: [linked] },
  timelineItems: { nodes: [{ createdAt: 'time', requestedReviewer: 'any' }] },
};
const issue = {
  id: 'string', number: 'int', title: 'string', url: 'url', state: 'string', createdAt: 'time', updatedAt: 'time', closedAt: '?time',
  repository: { nameWithOwner: 'string' }, author: nullable(actor), assignees: { nodes: [actor] },
  labels: { nodes: [{ name: 'string', color: 'string' }] }, closedByPullRequestsReferences: { nodes: [linked] },
};

// Reviewers are selected "... on User": a user gives login (and avatar), a team an empty object.
function checkReviewers(pr) {
  for (const n of pr.reviewRequests.nodes) {
    const r = n.requestedReviewer;
    assert.ok(Object.keys(r).length === 0 || (typeof r.login === 'string' && typeof r.avatarUrl === 'string'), JSON.stringify(r));
  }
  for (const n of pr.timelineItems.nodes) {
    const r = n.requestedReviewer;
    assert.ok(Object.keys(r).length === 0 || (Object.keys(r).join() === 'login'), JSON.stringify(r));
  }
}

function any(shape) {
  // 'any' leaves are checked by hand elsewhere.
  if (shape === 'any') return null;
  if (typeof shape === 'string') return shape;
  if (Array.isArray(shape)) return [any(shape[0])];
  if (shape.nullable) return { nullable: true, of: any(shape.of) };
  return Object.fromEntries(Object.entries(shape).map(([k, v]) => [k, any(v)]));
}
const checkLoose = (value, shape, path) => {
  const strip = (v, s) => {
    if (s === null) return undefined;
    if (Array.isArray(s)) return v.map((x) => strip(x, s[0]));
    if (s && typeof s === 'object' && v && typeof v === 'object') {
      const of = s.nullable ? s.of : s;
      return Object.fromEntries(Object.entries(v).filter(([k]) => of[k] !== null).map(([k, x]) => [k, strip(x, of[k])]));
    }
    return v;
  };
  const clean = (s) => {
    if (s === null || typeof s === 'string') return s;
    if (Array.isArray(s)) return [clean(s[0])];
    if (s.nullable) return { nullable: true, of: clean(s.of) };
    return Object.fromEntries(Object.entries(s).filter(([, v]) => v !== null).map(([k, v]) => [k, clean(v)]));
  };
  check(strip(value, shape), clean(shape), path);
};

test('queries of the application', async (t) => {
  const s = await startSim({ preset: 'demo' });
  t.after(() => s.close());
  const run = async (query, variables) => {
    const r = await graphql(s.base, s.token, query, variables);
    assert.equal(r.status, 200);
    assert.equal(r.body.errors, undefined, JSON.stringify(r.body.errors));
    check(r.body.data.rateLimit, rateLimit, 'rateLimit');
    return r.body.data;
  };

  await t.test('profile', async () => {
    const d = await run(Q.profile);
    check(d.viewer, { login: 'string', name: '?string', avatarUrl: 'url' });
    assert.equal(d.viewer.login, 'mara');
  });

  await t.test('viewer organisations', async () => {
    const d = await run(Q.viewerOrganisations);
    check(d.viewer.organizations, { pageInfo, nodes: [{ id: 'string', login: 'string', name: '?string', avatarUrl: 'url', description: '?string' }] });
    assert.deepEqual(d.viewer.organizations.nodes.map((o) => o.login), ['acme']);
  });

  await t.test('members page', async () => {
    const d = await run(Q.members, { login: 'acme' });
    const m = d.organization.membersWithRole;
    check(m, { totalCount: 'int', pageInfo, nodes: [{ login: 'string', name: '?string', avatarUrl: 'url' }] });
    assert.equal(m.totalCount, 15);
    assert.equal(m.nodes.length, 15);
    assert.equal(m.pageInfo.hasNextPage, false);
  });

  await t.test('teams page', async () => {
    const d = await run(Q.teams, { login: 'acme' });
    const tm = d.organization.teams;
    check(tm, { totalCount: 'int', pageInfo, nodes: [{ id: 'string', slug: 'string', name: 'string', members: { nodes: [{ login: 'string' }] } }] });
    assert.equal(tm.totalCount, 4);
    assert.ok(tm.nodes.every((team) => team.members.nodes.length > 0));
  });

  await t.test('members and teams of an unknown organisation are null beside an error', async () => {
    const r = await graphql(s.base, s.token, Q.members, { login: 'no-such-org' });
    assert.equal(r.body.data.organization, null);
    assert.equal(r.body.errors[0].type, 'NOT_FOUND');
    assert.deepEqual(r.body.errors[0].path, ['organization']);
  });

  await t.test('personal-account member look-up', async () => {
    const d = await run(Q.userLookup, { login: 'mara' });
    check(d.user, { login: 'string', name: '?string', avatarUrl: 'url' });
    const missing = await graphql(s.base, s.token, Q.userLookup, { login: 'nobody-here' });
    assert.equal(missing.body.data.user, null);
  });

  await t.test('personal account through the organisation alias', async () => {
    const d = await run('query($login: String!) { organization: user(login: $login) { repositories(first: 100, ownerAffiliations: [OWNER]) { totalCount nodes { nameWithOwner } } } }', { login: 'mara' });
    assert.ok(d.organization.repositories.totalCount >= 1);
    assert.ok(d.organization.repositories.nodes.every((r) => r.nameWithOwner.startsWith('mara/')));
  });

  await t.test('counts', async () => {
    const q0 = 'org:acme archived:false is:pr is:open sort:updated-desc';
    const q1 = 'org:acme archived:false is:issue is:open sort:updated-desc';
    const d = await run(Q.counts, { q0, q1, login: 'acme' });
    check(d.s0, { issueCount: 'int' });
    check(d.org, { membersWithRole: { totalCount: 'int' }, teams: { totalCount: 'int' } });
    const prs = await run(Q.searchPullRequests, { q: q0 });
    assert.equal(d.s0.issueCount, prs.search.issueCount);
    assert.equal(d.org.membersWithRole.totalCount, 15);
    assert.equal(d.org.teams.totalCount, 4);
  });

  await t.test('pull-request search page', async () => {
    const d = await run(Q.searchPullRequests, { q: 'org:acme archived:false is:pr is:open sort:updated-desc' });
    checkLoose(d.search, { issueCount: 'int', pageInfo, nodes: [any(pullRequest)] }, 'search');
    assert.ok(d.search.nodes.length > 0 && d.search.nodes.length <= 50);
    d.search.nodes.forEach(checkReviewers);
    assert.ok(d.search.nodes.every((n) => n.state === 'OPEN'));
    assert.ok(d.search.nodes.some((n) => n.reviewRequests.nodes.length > 0), 'some open pull request waits for a review');
    assert.equal(d.rateLimit.cost, 3);
  });

  await t.test('merged pull requests carry reviews and merge times', async () => {
    const d = await run(Q.searchPullRequests, { q: 'org:acme archived:false is:pr is:merged merged:>=2025-05-19 sort:updated-desc' });
    assert.ok(d.search.nodes.length > 0);
    for (const pr of d.search.nodes) {
      assert.equal(pr.state, 'MERGED');
      assert.ok(Date.parse(pr.mergedAt) >= Date.parse('2025-05-19T00:00:00Z'));
    }
    assert.ok(d.search.nodes.some((pr) => pr.latestReviews.nodes.length > 0));
    assert.ok(d.search.nodes.some((pr) => pr.closingIssuesReferences.nodes.length > 0));
    assert.ok(d.search.nodes.some((pr) => pr.timelineItems.nodes.length > 0));
  });

  await t.test('issue search page', async () => {
    const d = await run(Q.searchIssues, { q: 'org:acme archived:false is:issue is:open sort:updated-desc' });
    check(d.search, { issueCount: 'int', pageInfo, nodes: [issue] });
    assert.equal(d.search.nodes.length, Math.min(100, d.search.issueCount));
    assert.ok(d.search.nodes.some((n) => n.labels.nodes.length > 0));
    assert.equal(d.rateLimit.cost, 3);
  });

  await t.test('item detail of an issue and of a pull request', async () => {
    const world = s.sim.world;
    const withComments = world.issues.find((i) => i.comments.length > 6);
    const d = await run(Q.itemDetail, { id: withComments.id });
    check(d.node, { body: 'string', updatedAt: 'time', comments: { totalCount: 'int', nodes: [{ url: 'url', body: 'string', createdAt: 'time', author: nullable(actor) }] } });
    assert.equal(d.node.comments.totalCount, withComments.comments.length);
    assert.equal(d.node.comments.nodes.length, 5);
    const times = d.node.comments.nodes.map((c) => Date.parse(c.createdAt));
    assert.deepEqual(times, times.slice().sort((a, b) => a - b), 'the last five, oldest first');

    const pr = world.pulls.find((p) => p.state === 'OPEN' && p.commits[p.commits.length - 1].checkState);
    const p = await run(Q.itemDetail, { id: pr.id });
    check(p.node, {
      body: 'string', updatedAt: 'time', headRefName: 'string', baseRefName: 'string',
      comments: { totalCount: 'int', nodes: [{ url: 'url', body: 'string', createdAt: 'time', author: nullable(actor) }] },
      commits: { nodes: [{ commit: { statusCheckRollup: nullable({ state: 'string' }) } }] },
    });
    assert.ok(['SUCCESS', 'FAILURE', 'ERROR', 'PENDING', 'EXPECTED'].includes(p.node.commits.nodes[0].commit.statusCheckRollup.state));
  });

  await t.test('item detail of an unknown id is null beside an error', async () => {
    const r = await graphql(s.base, s.token, Q.itemDetail, { id: 'I_kwDOnothing' });
    assert.equal(r.body.data.node, null);
    assert.equal(r.body.errors[0].type, 'NOT_FOUND');
  });

  await t.test('item detail of a node that is no issue has no body', async () => {
    const repo = s.sim.world.repository('acme', 'api');
    const d = await run(Q.itemDetail, { id: repo.id });
    assert.deepEqual(d.node, {});
  });
});

test('the rate-limit block reports a cost and a budget that falls per token', async (t) => {
  const s = await startSim({ preset: 'demo' });
  t.after(() => s.close());
  const other = s.sim.tokens.issue({ login: 'mara' }).token;
  const cases = [
    [Q.profile, {}, 1],
    [Q.searchPullRequests, { q: 'org:acme is:pr' }, 3], // 1 + 50 × 6 connections = 301 requests
    [Q.teams, { login: 'acme' }, 1], // 1 + 1 + 100 = 102 requests
    ['query { organization(login: "acme") { repositories(first: 100) { nodes { issues(first: 100) { nodes { labels(first: 10) { totalCount } } } } } } }', {}, 101], // 1 + 100 + 100 × 100 requests
  ];
  let spent = 0;
  for (const [query, variables, cost] of cases) {
    const r = await graphql(s.base, s.token, query, variables);
    assert.equal(r.body.data.rateLimit.cost, cost);
    spent += cost;
    assert.equal(r.body.data.rateLimit.remaining, 5000 - spent);
    assert.equal(r.body.data.rateLimit.limit, 5000);
    assert.equal(r.headers.get('x-oauth-scopes'), 'read:user, read:org, repo, project');
    const reset = Date.parse(r.body.data.rateLimit.resetAt);
    assert.ok(reset > Date.now() + 50 * 60 * 1000 && reset <= Date.now() + 61 * 60 * 1000, 'the window resets about an hour ahead');
  }
  const o = await graphql(s.base, other, Q.profile);
  assert.equal(o.body.data.rateLimit.remaining, 4999, 'another token has its own budget');
});
