'use strict';
// Board item writes beyond the add: setting and clearing one field value of an item, and removing
// an item from its board. Each refuses as GitHub does (a null payload beside an error naming it)
// under a `refuse` fault or when the token lacks the `project` scope, and then changes nothing.

const { githubError, notFound } = require('../errors');

const REFUSED = 'Resource not accessible by integration';

function refuseIfNeeded(ctx, field) {
  const rule = (ctx.faults || []).find((r) => r.kind === 'refuse' && (r.field === null || r.field === field));
  if (rule) throw githubError('FORBIDDEN', rule.message || REFUSED);
  const scopes = ctx.token && ctx.token.scopes;
  if (scopes && !scopes.includes('project')) {
    throw githubError('INSUFFICIENT_SCOPES', `Your token has not been granted the required scopes to execute this query. The '${field}' field requires one of the following scopes: ['project'], but your token has only been granted the: [${scopes.map((s) => `'${s}'`).join(', ')}] scopes. Please modify your token's scopes at: https://github.com/settings/tokens.`);
  }
}

function boardAndItem(ctx, input) {
  const board = ctx.world.node(input.projectId);
  if (!board || board.__typename !== 'ProjectV2') throw notFound(`Could not resolve to a node with the global id of '${input.projectId}'`);
  const item = board.items.find((it) => it.id === input.itemId);
  if (!item) throw notFound(`Could not resolve to a node with the global id of '${input.itemId}'`);
  return { board, item };
}

function fieldOf(board, id) {
  const field = board.fields.find((f) => f.id === id);
  if (!field) throw notFound(`Could not resolve to a node with the global id of '${id}'`);
  return field;
}

// The stored value for one input, checked against the field's type as GitHub checks it.
function storedValue(field, value) {
  const given = Object.keys(value || {}).filter((k) => value[k] !== null && value[k] !== undefined);
  if (given.length !== 1) throw githubError('INVALID_ARGUMENTS', 'Exactly one value must be given.');
  const key = given[0];
  const wants = { TEXT: 'text', NUMBER: 'number', DATE: 'date', SINGLE_SELECT: 'singleSelectOptionId', ITERATION: 'iterationId' }[field.dataType];
  if (key !== wants) throw githubError('INVALID_ARGUMENTS', `The field of type ${field.dataType} does not take ${key}.`);
  if (key === 'singleSelectOptionId') {
    if (!field.options.some((o) => o.id === value[key])) throw githubError('INVALID_ARGUMENTS', 'The single select option Id does not belong to the field');
    return { optionId: value[key] };
  }
  if (key === 'iterationId') {
    if (!field.configuration.all.some((it) => it.id === value[key])) throw githubError('INVALID_ARGUMENTS', 'The iteration Id does not belong to the field');
    return { iterationId: value[key] };
  }
  return { [key]: value[key] };
}

function touched(ctx, item) {
  const at = Math.floor(ctx.world.now / 1000) * 1000;
  item.updatedAt = at;
  return at;
}

function updateProjectV2ItemFieldValue(_, { input }, ctx) {
  refuseIfNeeded(ctx, 'updateProjectV2ItemFieldValue');
  const { board, item } = boardAndItem(ctx, input);
  const field = fieldOf(board, input.fieldId);
  const stored = storedValue(field, input.value);
  item.values.set(field.id, Object.assign(stored, { updatedAt: touched(ctx, item) }));
  return { clientMutationId: input.clientMutationId || null, projectV2Item: item };
}

function clearProjectV2ItemFieldValue(_, { input }, ctx) {
  refuseIfNeeded(ctx, 'clearProjectV2ItemFieldValue');
  const { board, item } = boardAndItem(ctx, input);
  const field = fieldOf(board, input.fieldId);
  item.values.delete(field.id);
  touched(ctx, item);
  return { clientMutationId: input.clientMutationId || null, projectV2Item: item };
}

function deleteProjectV2Item(_, { input }, ctx) {
  refuseIfNeeded(ctx, 'deleteProjectV2Item');
  const { board, item } = boardAndItem(ctx, input);
  board.items.splice(board.items.indexOf(item), 1);
  if (item.content && item.content.projectItems) {
    const at = item.content.projectItems.indexOf(item);
    if (at >= 0) item.content.projectItems.splice(at, 1);
  }
  return { clientMutationId: input.clientMutationId || null, deletedItemId: item.id };
}

module.exports = {
  Mutation: { updateProjectV2ItemFieldValue, clearProjectV2ItemFieldValue, deleteProjectV2Item },
};
