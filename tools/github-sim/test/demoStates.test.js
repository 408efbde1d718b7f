'use strict';
// The demo shows every state the inbox and the tray tell apart, read back as the application reads
// them: the viewer's own pull requests with changes requested, ready to merge, as a draft and with
// conflicts; a review asked of the viewer on a draft; ten issues assigned to the viewer.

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
});
