'use strict';
// Issue search: each qualifier the application sends, sorting, cursor paging, and the cap
// of 1000 reachable results with the full count reported.

const test = require('node:test');
const assert = require('node:assert/strict');
const { buildWorld } = require('../src/world');
const { searchIssues, parseRange } = require('../src/search');
const { startSim, graphql, NOW } = require('./helpers');

const DAY = 86400000;
const world = buildWorld({ preset: 'demo', seed: 3, now: NOW });
const all = world.issues.concat(world.pulls);
const isOrg = (i) => i.repo.owner.login === 'acme';
const day = (offset) => new Date(Math.floor(NOW / DAY) * DAY + offset * DAY).toISOString().slice(0, 10);
const at = (text) => Date.parse(text);
const someLogin = 'tomas-a';
const someReviewer = world.pulls.find((p) => p.reviewRequests.some((r) => r.kind === 'User')).reviewRequests.find((r) => r.kind === 'User').login;

// Each case: a query and the plain predicate it must equal, applied to every item.
const CASES = [
  ['org:acme', isOrg],
  ['user:mara', (i) => i.repo.owner.login === 'mara'],
  ['org:acme archived:false', (i) => isOrg(i) && !i.repo.isArchived],
  ['org:acme archived:true', (i) => isOrg(i) && i.repo.isArchived],
  ['org:acme is:issue', (i) => isOrg(i) && i.__typename === 'Issue'],
  ['org:acme is:pr is:open', (i) => isOrg(i) && i.__typename === 'PullRequest' && i.state === 'OPEN'],
  ['org:acme is:pr is:merged', (i) => isOrg(i) && i.state === 'MERGED'],
  ['org:acme is:issue is:open', (i) => isOrg(i) && i.__typename === 'Issue' && i.state === 'OPEN'],
  [`org:acme is:pr is:merged merged:>=${day(-14)}`, (i) => isOrg(i) && i.state === 'MERGED' && i.mergedAt >= at(`${day(-14)}T00:00:00Z`)],
  [`org:acme is:pr merged:${day(-30)}..${day(-10)}`, (i) => isOrg(i) && i.__typename === 'PullRequest' && i.mergedAt >= at(`${day(-30)}T00:00:00Z`) && i.mergedAt < at(`${day(-9)}T00:00:00Z`)],
  [`org:acme is:issue closed:${day(-60)}..${day(-31)}`, (i) => isOrg(i) && i.__typename === 'Issue' && i.closedAt >= at(`${day(-60)}T00:00:00Z`) && i.closedAt < at(`${day(-30)}T00:00:00Z`)],
  [`org:acme created:${day(-7)}..${day(0)}`, (i) => isOrg(i) && i.createdAt >= at(`${day(-7)}T00:00:00Z`) && i.createdAt < at(`${day(1)}T00:00:00Z`)],
  [`org:acme is:issue updated:>=${new Date(NOW - 3 * DAY).toISOString().slice(0, 19)}+00:00`, (i) => isOrg(i) && i.__typename === 'Issue' && i.updatedAt >= NOW - 3 * DAY],
  [`org:acme author:${someLogin}`, (i) => isOrg(i) && i.author === someLogin],
  [`org:acme assignee:${someLogin}`, (i) => isOrg(i) && i.assignees.includes(someLogin)],
  [`org:acme is:pr is:open review-requested:${someReviewer}`, (i) => isOrg(i) && i.state === 'OPEN' && i.__typename === 'PullRequest' && i.reviewRequests.some((r) => (r.kind === 'User' ? r.login === someReviewer : r.team.members.includes(someReviewer)))],
  ['org:acme is:pr author:dependabot', (i) => isOrg(i) && i.__typename === 'PullRequest' && i.author === 'dependabot'],
  ['org:acme is:issue label:"priority: high"', (i) => isOrg(i) && i.__typename === 'Issue' && i.labels.some((l) => l.name === 'priority: high')],
  ['org:acme is:pr -is:draft is:open', (i) => isOrg(i) && i.__typename === 'PullRequest' && i.state === 'OPEN' && !i.isDraft],
  ['org:nobody', () => false],
  ['org:acme merged:yesterday', () => false],
];

test('each qualifier selects exactly the matching items', () => {
  for (const [query, predicate] of CASES) {
    const got = searchIssues(world, query, 'mara');
    const want = all.filter(predicate);
    assert.equal(got.length, want.length, query);
    assert.deepEqual(new Set(got.map((i) => i.id)), new Set(want.map((i) => i.id)), query);
  }
  // The cases are worth something only when most of them match something.
  assert.ok(CASES.filter(([q]) => searchIssues(world, q, 'mara').length > 0).length >= CASES.length - 3);
});

test('sort qualifiers order the results', () => {
  const byUpdated = searchIssues(world, 'org:acme is:issue sort:updated-desc', 'mara');
  for (let k = 1; k < byUpdated.length; k++) assert.ok(byUpdated[k - 1].updatedAt >= byUpdated[k].updatedAt);
  const byCreated = searchIssues(world, 'org:acme is:pr sort:created-asc', 'mara');
  for (let k = 1; k < byCreated.length; k++) assert.ok(byCreated[k - 1].createdAt <= byCreated[k].createdAt);
});

test('date ranges read days as whole UTC days and times as instants', () => {
  const d = at('2024-05-01T00:00:00Z');
  assert.deepEqual(parseRange('>=2024-05-01'), [d, Infinity]);
  assert.deepEqual(parseRange('2024-05-01..2024-05-03'), [d, d + 3 * DAY]);
  assert.deepEqual(parseRange('>=2024-05-15T09:25:00+00:00'), [at('2024-05-15T09:25:00Z'), Infinity]);
  assert.deepEqual(parseRange('<2024-05-01'), [-Infinity, d]);
  assert.deepEqual(parseRange('*..2024-05-01'), [-Infinity, d + DAY]);
  assert.equal(parseRange('last-week'), null);
});

test('paging with cursors stops at 1000 results while the count is the full match count', async (t) => {
  const s = await startSim({ preset: 'demo', seed: 3 });
  t.after(() => s.close());
  const query = 'query($q: String!, $cursor: String) { search(query: $q, type: ISSUE, first: 100, after: $cursor) { issueCount pageInfo { hasNextPage endCursor } nodes { ... on Issue { id } ... on PullRequest { id } } } }';
  const q = 'org:acme sort:created-asc';
  const total = searchIssues(s.sim.world, q, 'mara').length;
  assert.ok(total > 1000, 'the demo organisation has more than 1000 issues and pull requests');
  const ids = [];
  let cursor = null;
  let pages = 0;
  for (;;) {
    const vars = cursor ? { q, cursor } : { q };
    const r = await graphql(s.base, s.token, query, vars);
    const page = r.body.data.search;
    assert.equal(page.issueCount, total);
    ids.push(...page.nodes.map((n) => n.id));
    pages += 1;
    cursor = page.pageInfo.endCursor;
    if (!page.pageInfo.hasNextPage) break;
    assert.ok(pages < 20);
  }
  assert.equal(pages, 10);
  assert.equal(ids.length, 1000);
  assert.equal(new Set(ids).size, 1000, 'no item twice across pages');
  assert.deepEqual(ids, searchIssues(s.sim.world, q, 'mara').slice(0, 1000).map((i) => i.id));

  const beyond = await graphql(s.base, s.token, query, { q, cursor });
  assert.deepEqual(beyond.body.data.search.nodes, [], 'nothing past the last cursor');
  const bad = await graphql(s.base, s.token, query, { q, cursor: 'not-a-cursor' });
  assert.ok(bad.body.errors && bad.body.errors[0].message.includes('not-a-cursor'));
});

test('results for an owner cover both kinds and honour @me', () => {
  const mine = searchIssues(world, 'org:acme is:issue assignee:@me', 'mara');
  assert.ok(mine.length > 0);
  assert.ok(mine.every((i) => i.assignees.includes('mara')));
});
