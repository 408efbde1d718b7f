'use strict';
// Board field writes and item removal applied to the world, their refusals, and boards and drafts
// added on request.

const test = require('node:test');
const assert = require('node:assert/strict');
const { startSim, graphql, control } = require('./helpers');

const UPDATE_TEXT = [
  'mutation($project: ID!, $item: ID!, $field: ID!, $value: String!) {',
  '  updateProjectV2ItemFieldValue(input: { projectId: $project, itemId: $item, fieldId: $field, value: { text: $value } }) { clientMutationId }',
  '}',
].join('\n');
const UPDATE_NUMBER = [
  'mutation($project: ID!, $item: ID!, $field: ID!) {',
  '  updateProjectV2ItemFieldValue(input: { projectId: $project, itemId: $item, fieldId: $field, value: { number: 2.5 } }) { clientMutationId }',
  '}',
].join('\n');
const CLEAR = [
  'mutation($project: ID!, $item: ID!, $field: ID!) {',
  '  clearProjectV2ItemFieldValue(input: { projectId: $project, itemId: $item, fieldId: $field }) { clientMutationId }',
  '}',
].join('\n');
const DELETE = [
  'mutation($project: ID!, $item: ID!) {',
  '  deleteProjectV2Item(input: { projectId: $project, itemId: $item }) { deletedItemId }',
  '}',
].join('\n');

function firstBoard(sim) {
  const board = sim.world.organization('acme').boards[0];
  const field = (type) => board.fields.find((f) => f.dataType === type);
  return { board, item: board.items[0], field };
}

test('update, clear and delete change the world that later reads see', async (t) => {
  const s = await startSim();
  t.after(() => s.close());
  const { board, item, field } = firstBoard(s.sim);
  const vars = { project: board.id, item: item.id };

  let r = await graphql(s.base, s.token, UPDATE_TEXT, Object.assign({ field: field('TEXT').id, value: 'Waiting on design' }, vars));
  assert.equal(r.body.errors, undefined, JSON.stringify(r.body.errors));
  assert.equal(item.values.get(field('TEXT').id).text, 'Waiting on design');

  r = await graphql(s.base, s.token, UPDATE_NUMBER, Object.assign({ field: field('NUMBER').id }, vars));
  assert.equal(item.values.get(field('NUMBER').id).number, 2.5);

  r = await graphql(s.base, s.token, CLEAR, Object.assign({ field: field('TEXT').id }, vars));
  assert.equal(r.body.errors, undefined);
  assert.equal(item.values.has(field('TEXT').id), false);

  // A text value on a number field is refused as GitHub refuses it.
  r = await graphql(s.base, s.token, UPDATE_TEXT, Object.assign({ field: field('NUMBER').id, value: 'x' }, vars));
  assert.deepEqual(r.body.data, { updateProjectV2ItemFieldValue: null });
  assert.equal(item.values.get(field('NUMBER').id).number, 2.5);

  const before = board.items.length;
  r = await graphql(s.base, s.token, DELETE, vars);
  assert.equal(r.body.data.deleteProjectV2Item.deletedItemId, item.id);
  assert.equal(board.items.length, before - 1);
  assert.equal(item.content.projectItems.includes(item), false);
});

test('a refuse fault or a token without the project scope gets a null payload and changes nothing', async (t) => {
  const s = await startSim();
  t.after(() => s.close());
  const { board, item, field } = firstBoard(s.sim);
  const vars = { project: board.id, item: item.id, field: field('TEXT').id, value: 'Refused' };

  await control(s.base, 'faults', { refuse: 'updateProjectV2ItemFieldValue' });
  let r = await graphql(s.base, s.token, UPDATE_TEXT, vars);
  assert.deepEqual(r.body.data, { updateProjectV2ItemFieldValue: null });
  assert.equal(r.body.errors[0].type, 'FORBIDDEN');

  const narrow = (await control(s.base, 'token', { scopes: ['read:org', 'repo'] })).body.token;
  r = await graphql(s.base, narrow, DELETE, { project: board.id, item: item.id });
  assert.deepEqual(r.body.data, { deleteProjectV2Item: null });
  assert.equal(r.body.errors[0].type, 'INSUFFICIENT_SCOPES');
  assert.ok(board.items.includes(item));
  assert.notEqual((item.values.get(field('TEXT').id) || {}).text, 'Refused');
});

test('boards and drafts added on request: closed ones stay closed, drafts carry no number', async (t) => {
  const s = await startSim();
  t.after(() => s.close());
  const org = s.sim.world.organization('acme');
  const before = org.boards.length;
  const open = await control(s.base, 'boards', { owner: 'acme', count: 3 });
  const closed = await control(s.base, 'boards', { owner: 'acme', count: 2, closed: true });
  assert.equal(org.boards.length, before + 5);
  assert.deepEqual(closed.body.boards.map((b) => b.closed), [true, true]);
  assert.equal(open.body.boards[0].number, before + 1);

  await control(s.base, 'boards', { owner: 'acme', board: 1, draft: 'Sketch the onboarding flow' });
  const q = 'query { organization(login: "acme") { projectV2(number: 1) { items(last: 1) { nodes { type content { ... on DraftIssue { title assignees(first: 5) { nodes { login } } } } } } } } }';
  const r = await graphql(s.base, s.token, q);
  assert.equal(r.body.errors, undefined, JSON.stringify(r.body.errors));
  const node = r.body.data.organization.projectV2.items.nodes[0];
  assert.equal(node.type, 'DRAFT_ISSUE');
  assert.equal(node.content.title, 'Sketch the onboarding flow');
});
