'use strict';
// Writes the application sends: putting an issue on a board, and GitHub's way of refusing it.

const test = require('node:test');
const assert = require('node:assert/strict');
const { startSim, graphql, control } = require('./helpers');

const ADD = [
  'mutation($project: ID!, $content: ID!) {',
  '  addProjectV2ItemById(input: { projectId: $project, contentId: $content }) { item { id } }',
  '}',
].join('\n');

const ITEMS_OF = `query($id: ID!) { node(id: $id) { ... on Issue { projectItems(first: 20) { nodes { id project { number } } } } } }`;

function boardAndOffBoardIssue(sim) {
  const org = sim.world.organization('acme');
  const board = org.boards[0];
  const issue = sim.world.issues.find((i) => i.repo.owner === org && !i.projectItems.some((it) => it.project === board))
    || sim.world.issues.find((i) => !i.projectItems.some((it) => it.project === board));
  return { board, issue };
}

test('addProjectV2ItemById puts the issue on the board, and a second add answers with the same item', async (t) => {
  const s = await startSim();
  t.after(() => s.close());
  const { board, issue } = boardAndOffBoardIssue(s.sim);
  const before = board.items.length;

  const added = await graphql(s.base, s.token, ADD, { project: board.id, content: issue.id });
  assert.equal(added.status, 200);
  assert.equal(added.body.errors, undefined, JSON.stringify(added.body.errors));
  const itemId = added.body.data.addProjectV2ItemById.item.id;
  assert.match(itemId, /^PVTI_/);
  assert.equal(board.items.length, before + 1);

  const read = await graphql(s.base, s.token, ITEMS_OF, { id: issue.id });
  const onBoard = read.body.data.node.projectItems.nodes.filter((n) => n.project.number === board.number);
  assert.deepEqual(onBoard.map((n) => n.id), [itemId]);

  const again = await graphql(s.base, s.token, ADD, { project: board.id, content: issue.id });
  assert.equal(again.body.data.addProjectV2ItemById.item.id, itemId);
  assert.equal(board.items.length, before + 1);
});

test('an unknown board or issue gets a null payload beside NOT_FOUND', async (t) => {
  const s = await startSim();
  t.after(() => s.close());
  const { board, issue } = boardAndOffBoardIssue(s.sim);
  for (const vars of [{ project: 'PVT_nothing', content: issue.id }, { project: board.id, content: 'I_nothing' }]) {
    const r = await graphql(s.base, s.token, ADD, vars);
    assert.equal(r.status, 200);
    assert.deepEqual(r.body.data, { addProjectV2ItemById: null });
    assert.equal(r.body.errors.length, 1);
    assert.equal(r.body.errors[0].type, 'NOT_FOUND');
    assert.deepEqual(r.body.errors[0].path, ['addProjectV2ItemById']);
  }
});

test('the refuse fault answers as GitHub refuses, changes nothing, and spoils only the request it matches', async (t) => {
  const s = await startSim();
  t.after(() => s.close());
  const org = s.sim.world.organization('acme');
  const board = org.boards[0];
  const offBoard = s.sim.world.issues.filter((i) => !i.projectItems.some((it) => it.project === board)).slice(0, 2);
  assert.equal(offBoard.length, 2);
  const set = await control(s.base, 'faults', { refuse: 'addProjectV2ItemById', match: offBoard[0].id });
  assert.equal(set.status, 200);
  const before = board.items.length;

  const refused = await graphql(s.base, s.token, ADD, { project: board.id, content: offBoard[0].id });
  assert.equal(refused.status, 200);
  assert.deepEqual(refused.body.data, { addProjectV2ItemById: null });
  assert.equal(refused.body.errors[0].type, 'FORBIDDEN');
  assert.equal(refused.body.errors[0].message, 'Resource not accessible by integration');
  assert.deepEqual(refused.body.errors[0].path, ['addProjectV2ItemById']);
  assert.equal(board.items.length, before);

  const accepted = await graphql(s.base, s.token, ADD, { project: board.id, content: offBoard[1].id });
  assert.equal(accepted.body.errors, undefined);
  assert.equal(board.items.length, before + 1);

  // Used up: the same issue is accepted next time.
  const later = await graphql(s.base, s.token, ADD, { project: board.id, content: offBoard[0].id });
  assert.ok(later.body.data.addProjectV2ItemById.item.id);
  assert.equal(board.items.length, before + 2);
});
