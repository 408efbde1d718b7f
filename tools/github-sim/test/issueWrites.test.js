'use strict';
// Closing an issue: applied to the world, seen by later reads, refused under a fault.

const test = require('node:test');
const assert = require('node:assert/strict');
const { startSim, graphql, control } = require('./helpers');

const CLOSE = 'mutation($issue: ID!) {\n  closeIssue(input: { issueId: $issue, stateReason: COMPLETED }) { issue { id } }\n}';
const READ = 'query($id: ID!) { node(id: $id) { ... on Issue { state stateReason closedAt } } }';

test('closing an open issue closes it as completed; a refusal changes nothing', async (t) => {
  const s = await startSim();
  t.after(() => s.close());
  const open = s.sim.world.organization('acme').repos.flatMap((r) => r.issues).filter((i) => i.state === 'OPEN');
  const [first, second] = open;

  let r = await graphql(s.base, s.token, CLOSE, { issue: first.id });
  assert.equal(r.body.errors, undefined, JSON.stringify(r.body.errors));
  assert.equal(r.body.data.closeIssue.issue.id, first.id);
  r = await graphql(s.base, s.token, READ, { id: first.id });
  assert.equal(r.body.data.node.state, 'CLOSED');
  assert.equal(r.body.data.node.stateReason, 'COMPLETED');
  assert.ok(r.body.data.node.closedAt);
  assert.equal(first.timeline.at(-1).__typename, 'ClosedEvent');

  await control(s.base, 'faults', { refuse: 'closeIssue', token: s.token });
  r = await graphql(s.base, s.token, CLOSE, { issue: second.id });
  assert.deepEqual(r.body.data, { closeIssue: null });
  assert.equal(second.state, 'OPEN');

  r = await graphql(s.base, s.token, CLOSE, { issue: 'I_nope' });
  assert.ok(r.body.errors);
});
