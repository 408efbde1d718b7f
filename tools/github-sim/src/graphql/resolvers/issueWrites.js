'use strict';
// Issue writes: closing an issue with a state reason, as GitHub records it (a closed event in its
// timeline, its state, reason and dates). Refused as GitHub refuses it under a `refuse` fault, and
// then nothing changes.

const { githubError, notFound } = require('../errors');
const { addEvent } = require('../../world/generate');

const REFUSED = 'Resource not accessible by integration';

function closeIssue(_, { input }, ctx) {
  const rule = (ctx.faults || []).find((r) => r.kind === 'refuse' && (r.field === null || r.field === 'closeIssue'));
  if (rule) throw githubError('FORBIDDEN', rule.message || REFUSED);
  const issue = ctx.world.node(input.issueId);
  if (!issue || issue.__typename !== 'Issue') throw notFound(`Could not resolve to a node with the global id of '${input.issueId}'`);
  if (issue.state !== 'CLOSED') {
    const at = Math.floor(ctx.world.now / 1000) * 1000;
    const reason = input.stateReason || 'COMPLETED';
    issue.state = 'CLOSED';
    issue.closedAt = at;
    issue.stateReason = reason;
    issue.updatedAt = at;
    const actor = (ctx.token && ctx.token.login) || issue.author;
    addEvent(ctx.world, issue, 'ClosedEvent', at, actor, { stateReason: reason });
  }
  return { clientMutationId: input.clientMutationId || null, issue };
}

module.exports = { Mutation: { closeIssue } };
