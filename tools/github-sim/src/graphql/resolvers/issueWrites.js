'use strict';
// Issue writes: creating an issue (with labels by node id), linking one under another as its
// sub-issue, and closing one with a state reason, as GitHub records them (events in the
// timelines, states, reasons and dates). Each is refused as GitHub refuses it under a `refuse`
// fault naming it, and then nothing changes.

const { githubError, notFound } = require('../errors');
const { addEvent } = require('../../world/generate');

const REFUSED = 'Resource not accessible by integration';

function refuseUnder(ctx, field) {
  const rule = (ctx.faults || []).find((r) => r.kind === 'refuse' && (r.field === null || r.field === field));
  if (rule) throw githubError('FORBIDDEN', rule.message || REFUSED);
}

function issueNode(ctx, id) {
  const issue = ctx.world.node(id);
  if (!issue || issue.__typename !== 'Issue') throw notFound(`Could not resolve to a node with the global id of '${id}'`);
  return issue;
}

// A new open issue at the end of its repository's numbers, written by the token's user.
function createIssue(_, { input }, ctx) {
  refuseUnder(ctx, 'createIssue');
  const { world } = ctx;
  const repo = world.node(input.repositoryId);
  if (!repo || repo.__typename !== 'Repository') throw notFound(`Could not resolve to a node with the global id of '${input.repositoryId}'`);
  if (!String(input.title || '').trim()) throw githubError('UNPROCESSABLE', "Title can't be blank");
  const labels = [];
  for (const id of input.labelIds || []) {
    const label = repo.labels.find((l) => l.id === id);
    if (!label) throw notFound(`Could not resolve to a node with the global id of '${id}'`);
    if (!labels.includes(label)) labels.push(label);
  }
  const at = Math.floor(world.now / 1000) * 1000;
  const author = (ctx.token && ctx.token.login) || ctx.viewerLogin || world.viewerLogin;
  repo.counter = (repo.counter || repo.issues.length + repo.pulls.length) + 1;
  const issue = {
    __typename: 'Issue', id: world.ids.node('I'), databaseId: world.ids.database('issue'), repo, number: repo.counter,
    title: input.title, body: input.body || '', author, createdAt: at, updatedAt: at,
    closedAt: null, state: 'OPEN', stateReason: null, labels, assignees: [], milestone: null, issueType: null,
    parent: null, subIssues: [], comments: [], timeline: [], closedBy: [], projectItems: [],
  };
  for (const label of labels) addEvent(world, issue, 'LabeledEvent', at, author, { label });
  world.addNode(issue);
  repo.issues.push(issue);
  world.issues.push(issue);
  if (world.searchCache) world.searchCache.clear();
  return { clientMutationId: input.clientMutationId || null, issue };
}

// Links `subIssueId` under `issueId`; an issue that already has another parent is refused, as
// GitHub refuses it without `replaceParent`.
function addSubIssue(_, { input }, ctx) {
  refuseUnder(ctx, 'addSubIssue');
  const { world } = ctx;
  const parent = issueNode(ctx, input.issueId);
  const child = issueNode(ctx, input.subIssueId);
  if (parent === child) throw githubError('UNPROCESSABLE', 'An issue cannot be its own sub-issue');
  if (child.parent && child.parent !== parent && !input.replaceParent) {
    throw githubError('UNPROCESSABLE', 'Issue may not contain duplicate sub-issues and Sub issue may only have one parent');
  }
  if (child.parent !== parent) {
    if (child.parent) child.parent.subIssues = child.parent.subIssues.filter((c) => c !== child);
    const at = Math.floor(world.now / 1000) * 1000;
    const actor = (ctx.token && ctx.token.login) || ctx.viewerLogin || parent.author;
    child.parent = parent;
    parent.subIssues.push(child);
    child.timeline.push({ __typename: 'ParentIssueAddedEvent', id: world.ids.node('PIAE'), createdAt: at, actor, parent, subject: child });
    parent.updatedAt = at;
    child.updatedAt = at;
  }
  return { clientMutationId: input.clientMutationId || null, issue: parent, subIssue: child };
}

function closeIssue(_, { input }, ctx) {
  refuseUnder(ctx, 'closeIssue');
  const issue = issueNode(ctx, input.issueId);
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

module.exports = { Mutation: { createIssue, addSubIssue, closeIssue } };
