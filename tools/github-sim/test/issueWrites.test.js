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

const LOOKUP = 'query($owner: String!, $name: String!) {\n  repository(owner: $owner, name: $name) { id labels(first: 100) { nodes { id name } } }\n}';
const CREATE = 'mutation($input: CreateIssueInput!) {\n  createIssue(input: $input) { issue { id number url } }\n}';
const SUB = 'mutation($parent: ID!, $child: ID!) {\n  addSubIssue(input: { issueId: $parent, subIssueId: $child }) { issue { id } }\n}';
const READ_NEW = 'query($id: ID!) { node(id: $id) { ... on Issue { title body state number labels(first: 10) { nodes { name } } parent { id } } } }';

test('creating issues numbers them after the rest, with their labels, and links them under a parent', async (t) => {
  const s = await startSim();
  t.after(() => s.close());
  const repo = s.sim.world.organization('acme').repos.find((r) => r.labels.length >= 2 && !r.isArchived);
  const before = repo.counter;
  let r = await graphql(s.base, s.token, LOOKUP, { owner: 'acme', name: repo.name });
  assert.equal(r.body.errors, undefined, JSON.stringify(r.body.errors));
  const label = r.body.data.repository.labels.nodes[1];

  const made = [];
  for (const [title, labelIds] of [['Parent plan', []], ['First step', [label.id]]]) {
    r = await graphql(s.base, s.token, CREATE, { input: { repositoryId: repo.id, title, body: '', labelIds } });
    assert.equal(r.body.errors, undefined, JSON.stringify(r.body.errors));
    made.push(r.body.data.createIssue.issue);
  }
  assert.deepEqual(made.map((i) => i.number), [before + 1, before + 2]);
  assert.ok(made[1].url.endsWith(`/acme/${repo.name}/issues/${before + 2}`));

  r = await graphql(s.base, s.token, SUB, { parent: made[0].id, child: made[1].id });
  assert.equal(r.body.errors, undefined, JSON.stringify(r.body.errors));
  assert.equal(r.body.data.addSubIssue.issue.id, made[0].id);
  r = await graphql(s.base, s.token, READ_NEW, { id: made[1].id });
  assert.deepEqual(r.body.data.node.labels.nodes, [{ name: label.name }]);
  assert.equal(r.body.data.node.parent.id, made[0].id);
  assert.equal(r.body.data.node.state, 'OPEN');

  // Unknown repository or label, a blank title: errors, nothing made.
  for (const input of [{ repositoryId: 'R_nope', title: 'x' }, { repositoryId: repo.id, title: 'x', labelIds: ['LA_nope'] }, { repositoryId: repo.id, title: '  ' }]) {
    r = await graphql(s.base, s.token, CREATE, { input });
    assert.ok(r.body.errors, JSON.stringify(input));
    assert.equal(r.body.data.createIssue, null);
  }
  assert.equal(repo.counter, before + 2);

  // Refused writes: the payload is null beside an error naming it.
  await control(s.base, 'faults', { refuse: 'addSubIssue', token: s.token });
  r = await graphql(s.base, s.token, SUB, { parent: made[1].id, child: made[0].id });
  assert.deepEqual(r.body.data, { addSubIssue: null });
  assert.deepEqual(r.body.errors[0].path, ['addSubIssue']);
  assert.equal(made.length, 2);
  assert.equal(s.sim.world.node(made[0].id).parent, null);
  await control(s.base, 'faults', { refuse: 'createIssue', token: s.token });
  r = await graphql(s.base, s.token, CREATE, { input: { repositoryId: repo.id, title: 'Refused' } });
  assert.deepEqual(r.body.data, { createIssue: null });
  assert.equal(repo.counter, before + 2);
});

test('a refusal of createIssue waits for the write: reads before it neither use it up nor let the write through', async (t) => {
  const s = await startSim();
  t.after(() => s.close());
  const repo = s.sim.world.organization('acme').repos[0];
  const issuesBefore = repo.issues.length;
  await control(s.base, 'faults', { refuse: 'createIssue', token: s.token });
  // What the application sends before a create: the repository and its labels.
  let r = await graphql(s.base, s.token, LOOKUP, { owner: 'acme', name: repo.name });
  assert.equal(r.body.errors, undefined);
  r = await graphql(s.base, s.token, CREATE, { input: { repositoryId: repo.id, title: 'Refused after a read' } });
  assert.deepEqual(r.body.data, { createIssue: null });
  assert.equal(r.body.errors[0].type, 'FORBIDDEN');
  assert.deepEqual(r.body.errors[0].path, ['createIssue']);
  assert.equal(repo.issues.length, issuesBefore);
  // Used up by the write it refused: the next one goes through.
  r = await graphql(s.base, s.token, CREATE, { input: { repositoryId: repo.id, title: 'Made' } });
  assert.equal(r.body.errors, undefined, JSON.stringify(r.body.errors));
  assert.equal(repo.issues.length, issuesBefore + 1);
});
