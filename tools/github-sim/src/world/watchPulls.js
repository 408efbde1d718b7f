'use strict';
// What the review watcher, the inbox and the tray meet in the demo: the viewer's own open pull
// requests in every state they tell apart (conflicting, changes requested, ready to merge, draft;
// checks failing, running and passing), a review asked of the viewer on someone's draft, and ten
// open issues assigned to the viewer.
// Made without the random stream, after everything it reads; other worlds are left as they were.
// Built on items that have stood still since before the day began, with times before it, so
// every state shows at any hour of the day.

const { addEvent, finishItem, reviewDecision } = require('./generate');
const { MINUTE, HOUR, startOfUtcDay } = require('../time');
const { settled } = require('./present');

function review(world, pr, author, state, body, at) {
  const id = world.ids.node('PRR', 'kwDO', world.ids.nth(`${pr.id}/review`));
  const r = {
    __typename: 'PullRequestReview', id, databaseId: world.ids.database('review', id),
    author, state, body, submittedAt: at, createdAt: at, pullRequest: pr,
  };
  world.addNode(r);
  pr.reviews.push(r);
  pr.reviewRequests = pr.reviewRequests.filter((q) => !(q.kind === 'User' && q.login === author));
  pr.reviewDecision = reviewDecision(pr, pr.repo);
}

function decorateWatchPulls(world) {
  if (world.presetName !== 'demo') return;
  const viewer = world.viewerLogin;
  const at = startOfUtcDay(world.now) - 2 * HOUR;
  // Pull requests in repositories without review rules (docs) give no decision, so they are passed over.
  const mine = world.pulls.filter((p) => p.state === 'OPEN' && p.author === viewer && !p.isDraft && p.repo.name !== 'docs' && settled(world, p));
  // Short of four, a teammate's quiet open pull request becomes the viewer's, commits and all.
  const spare = world.pulls.filter((p) => p.state === 'OPEN' && !p.isDraft && p.author !== viewer && !p.authorIsBot && p.repo.name !== 'docs'
    && p.repo.owner.login !== viewer && p !== world.sessionPull && p.reviews.length === 0 && p.reviewRequests.every((q) => q.login !== viewer) && settled(world, p));
  while (mine.length < 4 && spare.length) {
    const pr = spare.pop();
    for (const c of pr.commits) if (c.author === pr.author) c.author = viewer;
    pr.author = viewer;
    pr.assignees = pr.assignees.filter((a) => a !== viewer);
    mine.push(pr);
  }
  // The organisation's first, then the viewer's own repositories'; the first stays the one with
  // conflicts, as before. Reviews on the viewer's own repositories come from the organisation's people.
  const [conflicting, changes, ready, draft] = [...mine.filter((p) => p.repo.owner.login !== viewer), ...mine.filter((p) => p.repo.owner.login === viewer)];
  const people = [...world.orgs.values()].flatMap((o) => o.members.map((m) => m.login));
  const other = (pr) => people.find((l) => l !== viewer && !pr.reviews.some((r) => r.author === l)) || null;
  if (conflicting) conflicting.mergeable = 'CONFLICTING';
  if (changes) {
    const by = other(changes);
    if (by) review(world, changes, by, 'CHANGES_REQUESTED', 'Please cover the empty case before this goes in.', at);
  }
  if (ready) {
    ready.reviews = ready.reviews.filter((r) => r.state !== 'CHANGES_REQUESTED');
    const by = other(ready);
    if (by) review(world, ready, by, 'APPROVED', 'LGTM', at);
    ready.mergeable = 'MERGEABLE';
    const last = ready.commits[ready.commits.length - 1];
    if (last) last.checkState = 'SUCCESS';
  }
  // Checks of every kind on the viewer's own: failing where changes were asked, still running on
  // the one with conflicts and on the draft, passing on the one ready to merge. The first three
  // are the organisation's, so its inbox shows each.
  const lastCommit = (pr) => (pr && pr.commits.length ? pr.commits[pr.commits.length - 1] : null);
  if (lastCommit(changes)) lastCommit(changes).checkState = 'FAILURE';
  if (lastCommit(conflicting)) lastCommit(conflicting).checkState = 'PENDING';
  if (draft) draft.isDraft = true;
  if (lastCommit(draft)) lastCommit(draft).checkState = 'PENDING';
  for (const pr of [changes, ready, draft, conflicting]) if (pr) finishItem(pr);

  // A review asked of the viewer on a teammate's draft.
  const asked = world.pulls.find((p) => p.state === 'OPEN' && p.author !== viewer && !p.authorIsBot && p.repo.owner.login !== viewer && p.repo.name !== 'docs'
    && !p.reviewRequests.some((q) => q.kind === 'User' && q.login === viewer) && !p.reviews.some((r) => r.author === viewer) && settled(world, p));
  if (asked) {
    asked.isDraft = true;
    asked.reviewRequests.push({ kind: 'User', login: viewer });
    addEvent(world, asked, 'ReviewRequestedEvent', at, asked.author, { requestedReviewer: { kind: 'User', login: viewer } });
    finishItem(asked);
  }

  // Ten open issues assigned to the viewer.
  const open = world.issues.filter((i) => i.state === 'OPEN' && i.repo.owner.login !== viewer && settled(world, i) && i.createdAt < at);
  let assigned = open.filter((i) => i.assignees.includes(viewer)).length;
  for (const issue of open) {
    if (assigned >= 10) break;
    if (issue.assignees.includes(viewer) || issue.assignees.length >= 2) continue;
    issue.assignees.push(viewer);
    addEvent(world, issue, 'AssignedEvent', Math.max(issue.createdAt + MINUTE, at), issue.author, { assignee: viewer });
    finishItem(issue);
    assigned += 1;
  }
}

module.exports = { decorateWatchPulls };
