'use strict';
// Shared by the simulator's tests: an in-process server, a client that sends requests the
// way the application does, and the application's query texts.

const { Simulator } = require('../src/server');

const NOW = Date.parse('2025-06-02T10:00:00Z');

async function startSim(options = {}) {
  const sim = new Simulator(Object.assign({ preset: 'small', seed: 7, now: NOW }, options));
  await sim.listen(0);
  const base = sim.web();
  const token = sim.tokens.issue({ login: sim.world.viewerLogin }).token;
  return { sim, base, token, close: () => sim.close() };
}

// The application inserts the rate-limit block after the first brace of every query that is
// not a mutation.
function addingRateLimit(query) {
  if (query.trim().startsWith('mutation')) return query;
  const i = query.indexOf('{');
  if (i < 0) return query;
  return `${query.slice(0, i + 1)} rateLimit { cost remaining limit resetAt } ${query.slice(i + 1)}`;
}

async function graphql(base, token, query, variables = {}, { raw = false, path = '/graphql' } = {}) {
  const res = await fetch(`${base}${path}`, {
    method: 'POST',
    headers: Object.assign({ 'Content-Type': 'application/json' }, token === null ? {} : { Authorization: `Bearer ${token}` }),
    body: JSON.stringify({ query: raw ? query : addingRateLimit(query), variables }),
  });
  const text = await res.text();
  let body = null;
  try {
    body = JSON.parse(text);
  } catch {
    body = text;
  }
  return { status: res.status, headers: res.headers, body };
}

async function control(base, path, body, method = 'POST') {
  const res = await fetch(`${base}/_sim/${path}`, { method, headers: { 'Content-Type': 'application/json' }, body: method === 'GET' ? undefined : JSON.stringify(body || {}) });
  return { status: res.status, body: await res.json() };
}

async function restGet(base, token, path) {
  const res = await fetch(`${base}/${path}`, {
    headers: Object.assign({ Accept: 'application/vnd.github+json', 'X-GitHub-Api-Version': '2022-11-28' }, token ? { Authorization: `Bearer ${token}` } : {}),
  });
  return { status: res.status, headers: res.headers, body: await res.json() };
}

async function postForm(base, path, fields, accept = 'application/json') {
  const body = Object.entries(fields).map(([k, v]) => `${encodeURIComponent(k)}=${encodeURIComponent(v).replace(/%3A/g, ':')}`).join('&');
  const res = await fetch(`${base}${path}`, { method: 'POST', headers: { 'Content-Type': 'application/x-www-form-urlencoded', Accept: accept }, body });
  const text = await res.text();
  return { status: res.status, text, body: accept === 'application/json' ? JSON.parse(text) : text };
}

// The query texts the application sends, character for character.
const Q = {};
Q.profile = 'query { viewer { login name avatarUrl } }';
Q.linkedItemSelection = 'id number title url state repository { nameWithOwner }';
Q.pullRequestFragment = '... on PullRequest {\n  id number title url isDraft state createdAt updatedAt mergedAt reviewDecision additions deletions\n  commits(last: 1) { nodes { commit { statusCheckRollup { state } } } }\n  repository { nameWithOwner }\n  author { login avatarUrl }\n  assignees(first: 10) { nodes { login avatarUrl } }\n  reviewRequests(first: 10) { nodes { requestedReviewer { ... on User { login avatarUrl } } } }\n  latestReviews(first: 10) { nodes { author { login avatarUrl } } }\n  closingIssuesReferences(first: 10) { nodes { '
  + Q.linkedItemSelection
  + ' } }\n  timelineItems(itemTypes: [REVIEW_REQUESTED_EVENT], last: 20) {\n    nodes { ... on ReviewRequestedEvent { createdAt requestedReviewer { ... on User { login } } } }\n  }\n}';
Q.issueFragment = '... on Issue {\n  id number title url state createdAt updatedAt closedAt\n  repository { nameWithOwner }\n  author { login avatarUrl }\n  assignees(first: 10) { nodes { login avatarUrl } }\n  labels(first: 10) { nodes { name color } }\n  closedByPullRequestsReferences(first: 10, includeClosedPrs: true) { nodes { '
  + Q.linkedItemSelection
  + ' } }\n}';
Q.searchPage = (size, fragment) => 'query($q: String!, $cursor: String) {\n  search(query: $q, type: ISSUE, first: ' + size + ', after: $cursor) {\n    issueCount\n    pageInfo { hasNextPage endCursor }\n    nodes { ' + fragment + ' }\n  }\n}';
Q.searchPullRequests = Q.searchPage(50, Q.pullRequestFragment);
Q.searchIssues = Q.searchPage(100, Q.issueFragment);
Q.members = 'query($login: String!, $cursor: String) {\n  organization(login: $login) {\n    membersWithRole(first: 100, after: $cursor) {\n      totalCount\n      pageInfo { hasNextPage endCursor }\n      nodes { login name avatarUrl }\n    }\n  }\n}';
Q.teams = 'query($login: String!, $cursor: String) {\n  organization(login: $login) {\n    teams(first: 100, after: $cursor) {\n      totalCount\n      pageInfo { hasNextPage endCursor }\n      nodes { id slug name members(first: 100) { nodes { login } } }\n    }\n  }\n}';
Q.userLookup = 'query($login: String!) { user(login: $login) { login name avatarUrl } }';
Q.viewerOrganisations = 'query($cursor: String) {\n  viewer {\n    organizations(first: 100, after: $cursor) {\n      pageInfo { hasNextPage endCursor }\n      nodes { id login name avatarUrl description }\n    }\n  }\n}';
Q.counts = 'query($q0: String!, $q1: String!, $login: String!) { s0: search(query: $q0, type: ISSUE, first: 1) { issueCount } s1: search(query: $q1, type: ISSUE, first: 1) { issueCount } org: organization(login: $login) { membersWithRole(first: 1) { totalCount } teams(first: 1) { totalCount } } }';
Q.commentsSelection = 'comments(last: 5) { totalCount nodes { url body createdAt author { login avatarUrl } } }';
Q.itemDetail = 'query($id: ID!) {\n  node(id: $id) {\n    ... on Issue { body updatedAt ' + Q.commentsSelection + ' }\n    ... on PullRequest {\n      body updatedAt headRefName baseRefName ' + Q.commentsSelection + '\n      commits(last: 1) { nodes { commit { statusCheckRollup { state } } } }\n    }\n  }\n}';

// The Actions repositories page, in the two owner forms.
Q.actionsRepositories = (personal) => [
  'query($login: String!, $cursor: String) {',
  `  ${personal ? 'organization: user(login: $login)' : 'organization(login: $login)'} {`,
  `    repositories(first: 100, after: $cursor, isArchived: false, orderBy: { field: PUSHED_AT, direction: DESC }${personal ? ', ownerAffiliations: [OWNER]' : ''}) {`,
  '      pageInfo { hasNextPage endCursor }',
  '      nodes { nameWithOwner pushedAt defaultBranchRef { name } }',
  '    }',
  '  }',
  '}',
].join('\n');

module.exports = { startSim, graphql, control, restGet, postForm, addingRateLimit, Q, NOW };
