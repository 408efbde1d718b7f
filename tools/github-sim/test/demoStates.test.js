'use strict';
// The demo shows every state the inbox and the tray tell apart, read back as the application reads
// them: the viewer's own pull requests with changes requested, ready to merge, as a draft and with
// conflicts, with checks failing, running and passing; a review asked of the viewer on a draft; ten issues assigned to the viewer.

const test = require('node:test');
const assert = require('node:assert/strict');
const { startSim, graphql } = require('./helpers');

const MINE = `query($q: String!) { search(query: $q, type: ISSUE, first: 50) { nodes { ... on PullRequest {
  number isDraft reviewDecision mergeable commits(last: 1) { nodes { commit { statusCheckRollup { state } } } } } } } }`;

test('the demo has the viewer\'s own pull requests in every state, a review asked on a draft and ten assigned issues', async (t) => {
  for (const now of [Date.parse('2025-06-02T10:00:00Z'), Date.parse('2026-12-19T23:30:00Z')]) {
    const s = await startSim({ preset: 'demo', seed: 1, now });
    t.after(() => s.close());
    const viewer = s.sim.world.viewerLogin;
    const mine = await graphql(s.base, s.token, MINE, { q: `is:pr is:open author:${viewer}` });
    assert.equal(mine.body.errors, undefined, JSON.stringify(mine.body.errors));
    const pulls = mine.body.data.search.nodes;
    const check = (p) => p.commits.nodes[0] && p.commits.nodes[0].commit.statusCheckRollup && p.commits.nodes[0].commit.statusCheckRollup.state;
    const states = {
      conflicting: pulls.filter((p) => p.mergeable === 'CONFLICTING').length,
      changesRequested: pulls.filter((p) => p.reviewDecision === 'CHANGES_REQUESTED').length,
      readyToMerge: pulls.filter((p) => !p.isDraft && p.reviewDecision === 'APPROVED' && p.mergeable === 'MERGEABLE' && check(p) === 'SUCCESS').length,
      draft: pulls.filter((p) => p.isDraft).length,
    };
    // The organisation's inbox shows checks failing and running among the viewer's own.
    const inOrg = await graphql(s.base, s.token, MINE, { q: `is:pr is:open author:${viewer} org:acme` });
    const orgPulls = inOrg.body.data.search.nodes;
    states.checksFailing = orgPulls.filter((p) => check(p) === 'FAILURE').length;
    states.checksRunning = orgPulls.filter((p) => check(p) === 'PENDING').length;
    for (const [state, count] of Object.entries(states)) assert.ok(count >= 1, `${new Date(now).toISOString()}: no ${state} in ${JSON.stringify(pulls)}`);

    const asked = await graphql(s.base, s.token, MINE, { q: `is:pr is:open review-requested:${viewer} draft:true` });
    assert.ok(asked.body.data.search.nodes.length >= 1);
    const assigned = await graphql(s.base, s.token, 'query($q: String!) { search(query: $q, type: ISSUE, first: 50) { issueCount } }', { q: `is:issue is:open assignee:${viewer}` });
    assert.ok(assigned.body.data.search.issueCount >= 10, String(assigned.body.data.search.issueCount));
  }
});

test('on the last working day before today the demo closed an issue as completed and one as not planned', async (t) => {
  const { lastWorkingDayBefore } = require('../src/world/recentClosures');
  // A Monday (the Friday before), a Wednesday and a Sunday (the Friday before).
  for (const [now, expected] of [['2026-12-21T09:00:00Z', '2026-12-18'], ['2026-12-16T23:59:00Z', '2026-12-15'], ['2026-12-20T12:00:00Z', '2026-12-18']]) {
    assert.equal(new Date(lastWorkingDayBefore(Date.parse(now))).toISOString().slice(0, 10), expected);
    const s = await startSim({ preset: 'demo', seed: 1, now: Date.parse(now) });
    t.after(() => s.close());
    const r = await graphql(s.base, s.token, 'query($q: String!) { search(query: $q, type: ISSUE, first: 50) { nodes { ... on Issue { stateReason closedAt } } } }',
      { q: `org:acme is:issue is:closed closed:${expected}` });
    assert.equal(r.body.errors, undefined, JSON.stringify(r.body.errors));
    const reasons = r.body.data.search.nodes.map((n) => n.stateReason);
    for (const reason of ['COMPLETED', 'NOT_PLANNED']) assert.ok(reasons.includes(reason), `${now}: ${reasons}`);
  }
  // With the team's dates the organisation keeps England's bank holidays: after Christmas and the
  // Boxing Day kept on Monday 28 December 2026, the last working day is Christmas Eve.
  for (const [now, expected] of [['2026-12-29T09:00:00Z', '2026-12-24'], ['2026-12-28T21:00:00Z', '2026-12-24'], ['2026-12-16T23:59:00Z', '2026-12-15']]) {
    assert.equal(new Date(lastWorkingDayBefore(Date.parse(now), { bankHolidays: true })).toISOString().slice(0, 10), expected);
    const s = await startSim({ preset: 'demo', seed: 1, now: Date.parse(now), teamDates: true });
    t.after(() => s.close());
    const r = await graphql(s.base, s.token, 'query($q: String!) { search(query: $q, type: ISSUE, first: 50) { nodes { ... on Issue { stateReason } } } }',
      { q: `org:acme is:issue is:closed closed:${expected}` });
    const reasons = r.body.data.search.nodes.map((n) => n.stateReason);
    for (const reason of ['COMPLETED', 'NOT_PLANNED']) assert.ok(reasons.includes(reason), `${now} with team dates: ${reasons}`);
  }
});

test('the demo has a board with a single-select Investment field of the default categories, set on some of its items', async (t) => {
  const { buildWorld } = require('../src/world');
  const s = await startSim({ preset: 'demo', seed: 1 });
  t.after(() => s.close());
  const BOARD = `query($cursor: String) { organization(login: "acme") { projectV2(number: 2) { title
    fields(first: 50) { nodes { ... on ProjectV2SingleSelectField { name dataType options { id name } } } }
    items(first: 100, after: $cursor) { pageInfo { hasNextPage endCursor } nodes {
      fieldValues(first: 30) { nodes { ... on ProjectV2ItemFieldSingleSelectValue { name optionId field { ... on ProjectV2FieldCommon { name } } } } } } } } } }`;
  const names = [];
  let field = null;
  let cursor = null;
  for (;;) {
    const r = await graphql(s.base, s.token, BOARD, { cursor });
    assert.equal(r.body.errors, undefined, JSON.stringify(r.body.errors));
    const board = r.body.data.organization.projectV2;
    field = board.fields.nodes.find((f) => f.name === 'Investment');
    assert.ok(field, `no Investment field on ${board.title}`);
    for (const item of board.items.nodes) {
      const value = item.fieldValues.nodes.find((v) => v.field && v.field.name === 'Investment');
      names.push(value ? value.name : null);
      if (value) assert.ok(field.options.some((o) => o.id === value.optionId && o.name === value.name));
    }
    if (!board.items.pageInfo.hasNextPage) break;
    cursor = board.items.pageInfo.endCursor;
  }
  assert.equal(field.dataType, 'SINGLE_SELECT');
  assert.deepEqual(field.options.map((o) => o.name), ['New things', 'Improving things', 'Keeping the lights on', 'Productivity']);
  for (const o of field.options) assert.ok(names.includes(o.name), `no item in ${o.name}`);
  assert.ok(names.includes(null), 'some items have no investment');
  // Only the demo has it, and only once.
  const now = Date.parse('2026-03-10T12:00:00Z');
  const { addInvestmentField } = require('../src/world/investmentField');
  assert.equal(addInvestmentField(buildWorld({ preset: 'demo', now })), null, 'added once');
  const small = buildWorld({ preset: 'small', now });
  assert.ok(!small.organization('acme').boards.some((b) => b.fields.some((f) => f.name === 'Investment')), 'other worlds are left alone');
});
