'use strict';
// The pull request a Claude Code session of the demo follows: the first open pull request of
// acme's first repository, given check runs and commit statuses of every kind on its newest
// commit and open review threads, so that a session's pull-request pane has something of each to
// show. Only the session query reads contexts and threads: counts, states and reviews that other
// pages read are left as they were.

const HOUR = 3600000;
const { settled } = require('./present');

function decorateSessionPull(world) {
  const org = world.organization('acme');
  if (!org) return;
  // One that has stood still since before the day began, so it is the same at any hour.
  const pr = world.pulls.find((p) => p.repo.owner === org && p.state === 'OPEN' && !p.authorIsBot && p.commits.length > 0 && settled(world, p));
  if (!pr) return;
  const last = pr.commits[pr.commits.length - 1];
  const run = 900000 + pr.number;
  const reviewer = org.members.map((m) => m.login).find((l) => l !== pr.author) || pr.author;
  const other = org.members.map((m) => m.login).find((l) => l !== pr.author && l !== reviewer) || reviewer;
  last.contexts = [
    { __typename: 'CheckRun', id: `CR_${pr.number}_lint`, name: 'lint', status: 'COMPLETED', conclusion: 'SUCCESS', runId: run },
    { __typename: 'CheckRun', id: `CR_${pr.number}_test`, name: 'test', status: 'COMPLETED', conclusion: 'FAILURE', runId: run + 1 },
    { __typename: 'CheckRun', id: `CR_${pr.number}_e2e`, name: 'e2e', status: 'IN_PROGRESS', conclusion: null, runId: run + 2 },
    { __typename: 'CheckRun', id: `CR_${pr.number}_docs`, name: 'docs', status: 'COMPLETED', conclusion: 'SKIPPED', runId: null },
    { __typename: 'StatusContext', id: `SC_${pr.number}_cov`, context: 'ci/coverage', state: 'FAILURE', targetUrl: 'https://coverage.example.com/acme' },
  ];
  const at = last.committedDate + HOUR;
  const comment = (author, body, n) => ({ __typename: 'PullRequestReviewComment', id: `PRRC_${pr.number}_${n}`, databaseId: 700000 + pr.number * 10 + n, author, body, createdAt: at, pullRequest: pr });
  pr.reviewThreads = [
    { __typename: 'PullRequestReviewThread', id: `PRRT_${pr.number}_1`, isResolved: false, isOutdated: false, path: 'src/session.ts', line: 42, originalLine: 40,
      comments: [comment(reviewer, 'This drops the error: can it be returned instead?\r\nIt hides the real cause.', 1), comment(other, 'Agreed, and log it.', 2)] },
    { __typename: 'PullRequestReviewThread', id: `PRRT_${pr.number}_2`, isResolved: true, isOutdated: false, path: 'README.md', line: 3, originalLine: 3,
      comments: [comment(reviewer, 'Typo.', 3)] },
  ];
  world.sessionPull = pr;
  // The issue the demo's session works on: the pull request's own, else the repository's first open one.
  world.sessionIssue = pr.closingIssues.find((i) => i.state === 'OPEN' && settled(world, i)) || pr.repo.issues.find((i) => i.state === 'OPEN' && settled(world, i)) || null;
}

module.exports = { decorateSessionPull };
