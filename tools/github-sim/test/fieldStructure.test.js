'use strict';
// Creating, updating and deleting a board's fields: applied to the world, options replaced with
// new ids and the field cleared on every item, refusals that change nothing.

const test = require('node:test');
const assert = require('node:assert/strict');
const { startSim, graphql, control } = require('./helpers');

const CREATE = (entries) => `mutation($project: ID!, $name: String!) {\n  createProjectV2Field(input: { projectId: $project, name: $name, ${entries} }) { clientMutationId }\n}`;
const UPDATE = (entries, named) => `mutation($field: ID!${named ? ', $name: String!' : ''}) {\n  updateProjectV2Field(input: { fieldId: $field${entries} }) { clientMutationId }\n}`;
const DELETE = 'mutation($field: ID!) {\n  deleteProjectV2Field(input: { fieldId: $field }) { clientMutationId }\n}';

function acmeBoard(sim) {
  return sim.world.organization('acme').boards[0];
}

test('a created field of each kind is on the board with its options', async (t) => {
  const s = await startSim();
  t.after(() => s.close());
  const board = acmeBoard(s.sim);
  const cases = [
    { name: 'Effort', entries: 'dataType: NUMBER', type: 'NUMBER', options: [] },
    { name: 'Area', entries: 'dataType: SINGLE_SELECT, singleSelectOptions: [{ name: "UI", color: BLUE, description: "" }, { name: "API", color: GRAY, description: "Back end" }]', type: 'SINGLE_SELECT', options: ['UI', 'API'] },
    { name: 'Cycle', entries: 'dataType: ITERATION', type: 'ITERATION', options: [] },
  ];
  for (const c of cases) {
    const r = await graphql(s.base, s.token, CREATE(c.entries), { project: board.id, name: c.name });
    assert.equal(r.body.errors, undefined, JSON.stringify(r.body.errors));
    assert.notEqual(r.body.data.createProjectV2Field, null);
    const field = board.fields.find((f) => f.name === c.name);
    assert.equal(field.dataType, c.type);
    assert.deepEqual((field.options || []).map((o) => o.name), c.options);
  }
  // A taken name (letter case aside) is refused and adds nothing.
  const count = board.fields.length;
  const r = await graphql(s.base, s.token, CREATE('dataType: TEXT'), { project: board.id, name: 'status' });
  assert.deepEqual(r.body.data, { createProjectV2Field: null });
  assert.equal(board.fields.length, count);
});

test('an options update gives new ids and clears the field on every item; a rename keeps values', async (t) => {
  const s = await startSim();
  t.after(() => s.close());
  const board = acmeBoard(s.sim);
  const status = board.fields.find((f) => f.name === 'Status');
  const held = board.items.filter((it) => it.values.has(status.id)).length;
  assert.ok(held > 0);
  const oldIds = status.options.map((o) => o.id);

  let r = await graphql(s.base, s.token, UPDATE(', name: $name', true), { field: status.id, name: 'Stage' });
  assert.equal(r.body.errors, undefined, JSON.stringify(r.body.errors));
  assert.equal(status.name, 'Stage');
  assert.equal(board.items.filter((it) => it.values.has(status.id)).length, held);

  r = await graphql(s.base, s.token, UPDATE(', singleSelectOptions: [{ name: "Todo", color: GRAY, description: "" }, { name: "Done", color: GREEN, description: "" }]'), { field: status.id });
  assert.equal(r.body.errors, undefined, JSON.stringify(r.body.errors));
  assert.deepEqual(status.options.map((o) => o.name), ['Todo', 'Done']);
  assert.ok(status.options.every((o) => !oldIds.includes(o.id)));
  assert.equal(board.items.filter((it) => it.values.has(status.id)).length, 0);
});

test('a deleted field leaves the board, its views and its items', async (t) => {
  const s = await startSim();
  t.after(() => s.close());
  const board = acmeBoard(s.sim);
  const text = board.fields.find((f) => f.dataType === 'TEXT');
  const r = await graphql(s.base, s.token, DELETE, { field: text.id });
  assert.equal(r.body.errors, undefined, JSON.stringify(r.body.errors));
  assert.equal(board.fields.includes(text), false);
  assert.ok(board.items.every((it) => !it.values.has(text.id)));
  assert.ok(board.views.every((v) => !v.fields.includes(text.id)));
});

test('each structure write refused under a fault changes nothing', async (t) => {
  const s = await startSim();
  t.after(() => s.close());
  const board = acmeBoard(s.sim);
  const text = board.fields.find((f) => f.dataType === 'TEXT');
  const name = text.name;
  const cases = [
    { field: 'createProjectV2Field', query: CREATE('dataType: TEXT'), vars: { project: board.id, name: 'Notes' } },
    { field: 'updateProjectV2Field', query: UPDATE(', name: $name', true), vars: { field: text.id, name: 'Renamed' } },
    { field: 'deleteProjectV2Field', query: DELETE, vars: { field: text.id } },
  ];
  const count = board.fields.length;
  for (const c of cases) {
    await control(s.base, 'faults', { refuse: c.field });
    const r = await graphql(s.base, s.token, c.query, c.vars);
    assert.deepEqual(r.body.data, { [c.field]: null }, c.field);
    assert.equal(r.body.errors[0].type, 'FORBIDDEN');
  }
  assert.equal(board.fields.length, count);
  assert.equal(text.name, name);
});
