'use strict';
// Writes: the mutations the application sends, applied to the world so that later reads see
// them. A `refuse` fault naming the mutation makes GitHub's refusal instead: the payload null
// beside an error whose path names it, and nothing changed.

const { githubError, notFound } = require('../errors');
const { MINUTE } = require('../../time');
const { addItem } = require('../../world/boards');

const REFUSED = 'Resource not accessible by integration';

function refusal(ctx, field) {
  return (ctx.faults || []).find((rule) => rule.kind === 'refuse' && (rule.field === null || rule.field === field)) || null;
}

// Puts an issue or pull request on a board with every field empty; one already on it answers
// with its existing item, as GitHub does.
function addProjectV2ItemById(_, { input }, ctx) {
  const refused = refusal(ctx, 'addProjectV2ItemById');
  if (refused) throw githubError('FORBIDDEN', refused.message || REFUSED);
  const { world } = ctx;
  const board = world.node(input.projectId);
  if (!board || board.__typename !== 'ProjectV2') throw notFound(`Could not resolve to a node with the global id of '${input.projectId}'`);
  const content = world.node(input.contentId);
  if (!content || (content.__typename !== 'Issue' && content.__typename !== 'PullRequest')) {
    throw notFound(`Could not resolve to a node with the global id of '${input.contentId}'`);
  }
  const existing = board.items.find((item) => item.content === content);
  if (existing) return { clientMutationId: input.clientMutationId || null, item: existing };
  const item = addItem(world, board, content, Math.floor((world.now - MINUTE) / 1000) * 1000, ctx.viewerLogin);
  return { clientMutationId: input.clientMutationId || null, item };
}

module.exports = {
  Mutation: { addProjectV2ItemById },
};
