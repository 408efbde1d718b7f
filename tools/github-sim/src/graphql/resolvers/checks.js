'use strict';
// What a session's pull-request query reads: a pull request found by its address, the check runs
// and commit statuses of a commit, and the review threads of a pull request.
//
// A commit may carry `contexts` of its own (the demo's session pull request does); any other
// commit with a check state shows one check run named "ci" that matches that state. Threads are
// kept on the pull request as `reviewThreads`.

const { page, webUrl, itemPath } = require('./util');

const RUN_STATES = {
  SUCCESS: { status: 'COMPLETED', conclusion: 'SUCCESS' },
  FAILURE: { status: 'COMPLETED', conclusion: 'FAILURE' },
  ERROR: { status: 'COMPLETED', conclusion: 'FAILURE' },
  PENDING: { status: 'IN_PROGRESS', conclusion: null },
  EXPECTED: { status: 'QUEUED', conclusion: null },
};

function contextsOf(commit) {
  if (commit.contexts) return commit.contexts;
  if (!commit.checkState) return [];
  const state = RUN_STATES[commit.checkState] || RUN_STATES.PENDING;
  return [{ __typename: 'CheckRun', id: `CR_${commit.oid.slice(0, 16)}`, name: 'ci', status: state.status, conclusion: state.conclusion, runId: null }];
}

// The item an address names, when it is one of ours: /owner/name/pull/N or /owner/name/issues/N.
function resourceAt(ctx, url) {
  let path;
  try {
    const parsed = new URL(url);
    if (`${parsed.protocol}//${parsed.host}` !== ctx.web.replace(/\/$/, '')) return null;
    path = parsed.pathname;
  } catch (_) {
    return null;
  }
  const m = /^\/([^/]+)\/([^/]+)\/(pull|issues)\/(\d+)\/?$/.exec(path);
  if (!m) return null;
  const repo = ctx.world.repository(m[1], m[2]);
  if (!repo) return null;
  const number = Number(m[4]);
  const list = m[3] === 'pull' ? repo.pulls : repo.issues;
  return list.find((i) => i.number === number) || null;
}

module.exports = {
  Query: {
    resource: (_, { url }, ctx) => resourceAt(ctx, url),
  },
  StatusCheckRollup: {
    contexts: (r, args) => page(contextsOf(r.commit), args),
  },
  CheckRun: {
    detailsUrl: (c, _, ctx) => c.detailsUrl || (c.runId ? webUrl(ctx, `actions/runs/${c.runId}`) : null),
    checkSuite: (c) => ({ __typename: 'CheckSuite', id: `CS_${c.id}`, runId: c.runId }),
    permalink: (c, _, ctx) => webUrl(ctx, `checks/${c.id}`),
    url: (c, _, ctx) => webUrl(ctx, `checks/${c.id}`),
    resourcePath: (c) => `/checks/${c.id}`,
  },
  CheckSuite: {
    workflowRun: (s) => (s.runId ? { __typename: 'WorkflowRun', id: `WFR_${s.runId}`, databaseId: s.runId } : null),
  },
  PullRequest: {
    reviewThreads: (p, args) => page(p.reviewThreads || [], args),
  },
  PullRequestReviewThread: {
    comments: (t, args) => page(t.comments || [], args),
    repository: (t) => t.pullRequest.repo,
  },
  PullRequestReviewComment: {
    url: (c, _, ctx) => webUrl(ctx, `${itemPath(c.pullRequest)}#discussion_r${c.databaseId}`),
    resourcePath: (c) => `/${itemPath(c.pullRequest)}#discussion_r${c.databaseId}`,
    repository: (c) => c.pullRequest.repo,
    bodyText: (c) => c.body,
    authorAssociation: () => 'MEMBER',
    viewerDidAuthor: (c, _, ctx) => c.author === ctx.viewerLogin,
  },
};
