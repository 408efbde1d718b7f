'use strict';
// Board structure writes: creating, updating and deleting a custom field of a board, applied to
// the world. As on GitHub, an update that sends single-select options replaces them all: every
// option gets a new id and the field's value is cleared on every item. Each refuses (a null
// payload beside an error naming it) under a `refuse` fault and then changes nothing.

const { githubError, notFound } = require('../errors');

const REFUSED = 'Resource not accessible by integration';
const CUSTOM = new Set(['TEXT', 'NUMBER', 'DATE', 'SINGLE_SELECT', 'ITERATION']);

function refuseIfNeeded(ctx, field) {
  const rule = (ctx.faults || []).find((r) => r.kind === 'refuse' && (r.field === null || r.field === field));
  if (rule) throw githubError('FORBIDDEN', rule.message || REFUSED);
}

// Option ids made at run time; a counter of its own leaves every generated id as it was.
let nextOption = 1;
function freshOptionId() {
  nextOption += 1;
  return `f${(0x5000000 + nextOption).toString(16)}`;
}

function newOptions(list) {
  return (list || []).map((o) => ({ id: freshOptionId(), name: o.name, color: o.color, description: o.description || '' }));
}

function boardOf(ctx, id) {
  const board = ctx.world.node(id);
  if (!board || board.__typename !== 'ProjectV2') throw notFound(`Could not resolve to a node with the global id of '${id}'`);
  return board;
}

function fieldOf(ctx, id) {
  const field = ctx.world.node(id);
  if (!field || !field.project || !field.project.fields.includes(field)) throw notFound(`Could not resolve to a node with the global id of '${id}'`);
  return field;
}

function nameTaken(board, name, except) {
  return board.fields.some((f) => f !== except && f.name.toLowerCase() === name.toLowerCase());
}

function createProjectV2Field(_, { input }, ctx) {
  refuseIfNeeded(ctx, 'createProjectV2Field');
  const board = boardOf(ctx, input.projectId);
  const name = (input.name || '').trim();
  if (!name) throw githubError('UNPROCESSABLE', 'Name can\'t be blank');
  if (nameTaken(board, name)) throw githubError('UNPROCESSABLE', 'Name has already been taken');
  const dataType = input.dataType;
  if (!CUSTOM.has(dataType)) throw githubError('UNPROCESSABLE', `The data type ${dataType} cannot be created.`);
  if (dataType === 'SINGLE_SELECT' && !(input.singleSelectOptions || []).length) {
    throw githubError('UNPROCESSABLE', 'At least one value is required for a single select field.');
  }
  const at = Math.floor(ctx.world.now / 1000) * 1000;
  const typename = dataType === 'SINGLE_SELECT' ? 'ProjectV2SingleSelectField' : dataType === 'ITERATION' ? 'ProjectV2IterationField' : 'ProjectV2Field';
  const prefix = dataType === 'SINGLE_SELECT' ? 'PVTSSF' : dataType === 'ITERATION' ? 'PVTIF' : 'PVTF';
  const field = { __typename: typename, id: ctx.world.ids.node(prefix, 'lADO'), databaseId: ctx.world.ids.database('field'), name, dataType, project: board, createdAt: at, updatedAt: at };
  if (dataType === 'SINGLE_SELECT') field.options = newOptions(input.singleSelectOptions);
  if (dataType === 'ITERATION') field.configuration = { duration: 14, startDay: 1, iterations: [], completedIterations: [], all: [] };
  ctx.world.addNode(field);
  board.fields.push(field);
  return { clientMutationId: input.clientMutationId || null, projectV2Field: field };
}

function updateProjectV2Field(_, { input }, ctx) {
  refuseIfNeeded(ctx, 'updateProjectV2Field');
  const field = fieldOf(ctx, input.fieldId);
  const board = field.project;
  if (input.name !== undefined && input.name !== null) {
    const name = input.name.trim();
    if (!name) throw githubError('UNPROCESSABLE', 'Name can\'t be blank');
    if (nameTaken(board, name, field)) throw githubError('UNPROCESSABLE', 'Name has already been taken');
  }
  const options = input.singleSelectOptions;
  if (options && options.length && field.dataType !== 'SINGLE_SELECT') {
    throw githubError('UNPROCESSABLE', 'Options can only be given for a single select field.');
  }
  if (input.name !== undefined && input.name !== null) field.name = input.name.trim();
  // An empty list is ignored, as GitHub ignores it.
  if (options && options.length) {
    field.options = newOptions(options);
    for (const item of board.items) item.values.delete(field.id);
  }
  field.updatedAt = Math.floor(ctx.world.now / 1000) * 1000;
  return { clientMutationId: input.clientMutationId || null, projectV2Field: field };
}

function deleteProjectV2Field(_, { input }, ctx) {
  refuseIfNeeded(ctx, 'deleteProjectV2Field');
  const field = fieldOf(ctx, input.fieldId);
  if (!CUSTOM.has(field.dataType) || field.name === 'Status') throw githubError('UNPROCESSABLE', 'This field cannot be deleted.');
  const board = field.project;
  board.fields.splice(board.fields.indexOf(field), 1);
  for (const item of board.items) item.values.delete(field.id);
  for (const view of board.views || []) {
    if (view.fields) view.fields = view.fields.filter((id) => id !== field.id);
    if (view.groupBy) view.groupBy = view.groupBy.filter((id) => id !== field.id);
    if (view.verticalGroupBy) view.verticalGroupBy = view.verticalGroupBy.filter((id) => id !== field.id);
    if (view.sortBy) view.sortBy = view.sortBy.filter((s) => s.field !== field.id);
  }
  return { clientMutationId: input.clientMutationId || null, projectV2Field: field };
}

module.exports = { Mutation: { createProjectV2Field, updateProjectV2Field, deleteProjectV2Field } };
