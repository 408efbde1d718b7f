'use strict';
// Label writes: a repository's new label, and labels put on or taken off an issue or pull request,
// applied to the world so that later reads see them. A `refuse` fault naming the mutation makes
// GitHub's refusal instead, and nothing changes.

const { githubError, notFound } = require('../errors');

const REFUSED = 'Resource not accessible by integration';

function refuseIfNeeded(ctx, field) {
  const rule = (ctx.faults || []).find((r) => r.kind === 'refuse' && (r.field === null || r.field === field));
  if (rule) throw githubError('FORBIDDEN', rule.message || REFUSED);
}

function nodeOf(world, id, typenames) {
  const node = world.node(id);
  if (!node || !typenames.includes(node.__typename)) throw notFound(`Could not resolve to a node with the global id of '${id}'`);
  return node;
}

function createLabel(_, { input }, ctx) {
  refuseIfNeeded(ctx, 'createLabel');
  const { world } = ctx;
  const repo = nodeOf(world, input.repositoryId, ['Repository']);
  if (repo.labels.some((l) => l.name.toLowerCase() === input.name.toLowerCase())) {
    throw githubError('UNPROCESSABLE', 'Name has already been taken');
  }
  const label = { __typename: 'Label', id: world.ids.node('LA'), name: input.name, color: input.color, description: input.description || null, repo, createdAt: world.now };
  world.addNode(label);
  repo.labels.push(label);
  return { clientMutationId: input.clientMutationId || null, label };
}

function addLabelsToLabelable(_, { input }, ctx) {
  refuseIfNeeded(ctx, 'addLabelsToLabelable');
  const { world } = ctx;
  const item = nodeOf(world, input.labelableId, ['Issue', 'PullRequest']);
  for (const id of input.labelIds) {
    const label = nodeOf(world, id, ['Label']);
    if (!item.labels.includes(label)) item.labels.push(label);
  }
  return { clientMutationId: input.clientMutationId || null, labelable: item };
}

function removeLabelsFromLabelable(_, { input }, ctx) {
  refuseIfNeeded(ctx, 'removeLabelsFromLabelable');
  const { world } = ctx;
  const item = nodeOf(world, input.labelableId, ['Issue', 'PullRequest']);
  const gone = new Set(input.labelIds.map((id) => nodeOf(world, id, ['Label'])));
  item.labels = item.labels.filter((l) => !gone.has(l));
  return { clientMutationId: input.clientMutationId || null, labelable: item };
}

module.exports = {
  Mutation: { createLabel, addLabelsToLabelable, removeLabelsFromLabelable },
};
