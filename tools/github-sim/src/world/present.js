'use strict';
// The world is made as of the last second of its UTC day, so that within one day it is the
// same whatever the hour it starts at. What lies after the real present is then hidden: items
// opened later are held back, events, comments, reviews and commits after it are taken off,
// closes and merges after it undone, and runs settled as queued, in progress or done. Ids and
// numbers of what stays are those of the whole day's world.

const { DAY, SECOND, MINUTE, startOfUtcDay } = require('../time');
const { finishItem, reviewDecision } = require('./generate');
const { settleRuns } = require('./actions');

// The moment a world of the day of `now` is made as of.
function endOfDay(now) {
  return startOfUtcDay(now) + DAY - SECOND;
}

function statusName(board, item) {
  const status = board.fields.find((f) => f.name === 'Status');
  const value = status && item.values.get(status.id);
  const option = value && status.options.find((o) => o.id === value.optionId);
  return option ? option.name : null;
}

function setStatus(board, item, name, at) {
  const status = board.fields.find((f) => f.name === 'Status');
  const option = status && status.options.find((o) => o.name === name);
  if (option) item.values.set(status.id, { optionId: option.id, updatedAt: at });
}

// The pending requests of an open pull request, from its timeline: a person asked (and not
// taken off again) who has not reviewed since; teams as they were.
function pendingRequests(pr) {
  const asked = new Map();
  for (const e of pr.timeline) {
    const who = e.requestedReviewer;
    if (!who || who.kind !== 'User') continue;
    if (e.__typename === 'ReviewRequestedEvent') asked.set(who.login, e.createdAt);
    else if (e.__typename === 'ReviewRequestRemovedEvent') asked.delete(who.login);
  }
  const users = [];
  for (const [login, at] of asked) {
    if (!pr.reviews.some((r) => r.author === login && r.submittedAt >= at)) users.push({ kind: 'User', login });
  }
  return users.concat(pr.reviewRequests.filter((q) => q.kind !== 'User'));
}

function hideAfter(world, now) {
  world.now = now;
  const later = (t) => t !== null && t !== undefined && t > now;
  const gone = new Set();
  for (const item of world.issues.concat(world.pulls)) if (later(item.createdAt)) gone.add(item);
  const forget = (x) => world.nodes.delete(x.id);
  for (const item of gone) {
    forget(item);
    for (const c of item.comments) forget(c);
    for (const r of item.reviews || []) forget(r);
  }
  // What the day's world holds beyond the present, kept aside (not served) so its size can be told.
  world.heldBack = { issues: world.issues.filter((i) => gone.has(i)), pulls: world.pulls.filter((p) => gone.has(p)), runs: [] };
  world.issues = world.issues.filter((i) => !gone.has(i));
  world.pulls = world.pulls.filter((p) => !gone.has(p));

  const changed = new Set();
  for (const item of world.issues.concat(world.pulls)) {
    const hidden = item.timeline.filter((e) => later(e.createdAt) || gone.has(e.subIssue) || gone.has(e.parent) || gone.has(e.closer));
    if (hidden.length) {
      const drop = new Set(hidden);
      item.timeline = item.timeline.filter((e) => !drop.has(e));
      changed.add(item);
    }
    const comments = item.comments.filter((c) => !later(c.createdAt));
    if (comments.length !== item.comments.length) {
      for (const c of item.comments) if (later(c.createdAt)) forget(c);
      item.comments = comments;
      changed.add(item);
    }
    item.hiddenEvents = hidden;
  }

  for (const issue of world.issues) {
    issue.closedBy = issue.closedBy.filter((p) => !gone.has(p));
    const hidden = issue.hiddenEvents;
    // A sub-issue is one from the moment it was added.
    if (issue.subIssues.length) {
      const added = new Set(issue.timeline.filter((e) => e.__typename === 'SubIssueAddedEvent').map((e) => e.subIssue));
      issue.subIssues = issue.subIssues.filter((c) => added.has(c));
    }
    if (later(issue.closedAt) || hidden.some((e) => e.__typename === 'ClosedEvent' || e.__typename === 'ReopenedEvent')) {
      const last = issue.timeline.filter((e) => e.__typename === 'ClosedEvent' || e.__typename === 'ReopenedEvent').pop();
      if (last && last.__typename === 'ClosedEvent') {
        Object.assign(issue, { state: 'CLOSED', closedAt: last.createdAt, stateReason: last.stateReason || 'COMPLETED' });
      } else {
        Object.assign(issue, { state: 'OPEN', closedAt: null, stateReason: last ? 'REOPENED' : null });
      }
    }
  }
  for (const issue of world.issues) {
    if (issue.parent && (gone.has(issue.parent) || !issue.parent.subIssues.includes(issue))) issue.parent = null;
    delete issue.hiddenEvents;
  }

  for (const pr of world.pulls) {
    const hidden = pr.hiddenEvents;
    delete pr.hiddenEvents;
    let touched = false;
    if (later(pr.closedAt)) {
      Object.assign(pr, { state: 'OPEN', closedAt: null, mergedAt: null, mergedBy: null });
      touched = true;
    }
    if (hidden.some((e) => e.__typename === 'ReadyForReviewEvent')) pr.isDraft = true;
    const reviews = pr.reviews.filter((r) => !later(r.submittedAt));
    if (reviews.length !== pr.reviews.length) {
      for (const r of pr.reviews) if (later(r.submittedAt)) forget(r);
      pr.reviews = reviews;
      touched = true;
    }
    const commits = pr.commits.filter((c, k) => k === 0 || !later(c.committedDate));
    if (commits.length !== pr.commits.length) {
      const files = pr.changedFiles;
      pr.commits = commits;
      pr.additions = commits.reduce((s, c) => s + c.additions, 0);
      pr.deletions = commits.reduce((s, c) => s + c.deletions, 0);
      pr.changedFiles = Math.min(files, commits.reduce((s, c) => s + c.changedFiles, 0));
      // The newest commit of the present is the one whose checks are running.
      const last = commits[commits.length - 1];
      if (!last.checkState && pr.repo.name !== 'docs') last.checkState = 'PENDING';
      changed.add(pr);
    }
    pr.closingIssues = pr.closingIssues.filter((i) => !gone.has(i));
    if (touched || hidden.length) {
      if (pr.state === 'OPEN') pr.reviewRequests = pendingRequests(pr);
      pr.reviewDecision = reviewDecision(pr, pr.repo);
      changed.add(pr);
    }
  }

  for (const repo of world.repos.values()) {
    repo.issues = repo.issues.filter((i) => !gone.has(i));
    repo.pulls = repo.pulls.filter((p) => !gone.has(p));
    if (!repo.git) {
      repo.counter = repo.issues.concat(repo.pulls).reduce((n, x) => Math.max(n, x.number), 0);
      let pushed = repo.createdAt;
      for (const pr of repo.pulls) if (pr.mergedAt && pr.mergedAt > pushed) pushed = pr.mergedAt;
      repo.pushedAt = Math.min(pushed, now - MINUTE);
      repo.updatedAt = repo.pushedAt;
    }
    for (const ms of repo.milestones) {
      if (later(ms.closedAt)) Object.assign(ms, { state: 'OPEN', closedAt: null });
    }
  }

  for (const owner of [...world.orgs.values(), ...world.users.values()]) {
    for (const board of owner.boards || []) {
      if (later(board.updatedAt)) board.updatedAt = now;
      const kept = [];
      for (const item of board.items) {
        if (later(item.createdAt) || gone.has(item.content)) {
          forget(item);
          const list = item.content.projectItems;
          if (list) list.splice(list.indexOf(item), 1);
          continue;
        }
        kept.push(item);
        const content = item.content;
        if (content.__typename === 'Issue') {
          const events = content.timeline.filter((e) => e.__typename === 'ProjectV2ItemStatusChangedEvent' && e.project === board);
          const last = events[events.length - 1];
          if (last && last.status !== statusName(board, item)) setStatus(board, item, last.status, last.createdAt);
        } else if (content.__typename === 'PullRequest' && changed.has(content) && board.flow) {
          const [first, inProgress, inReview, done] = board.flow;
          const name = content.state === 'OPEN' ? inReview || inProgress || first : done;
          if (name !== statusName(board, item)) setStatus(board, item, name, item.createdAt);
        }
        let u = item.createdAt;
        for (const v of item.values.values()) if (v.updatedAt && v.updatedAt > u && !later(v.updatedAt)) u = v.updatedAt;
        item.updatedAt = u;
      }
      board.items = kept;
    }
  }

  for (const item of changed) finishItem(item);
  settleRuns(world, now);
}

// Whether an item has stood still since before the day began: at any hour of the day it shows
// the same, so what the demo builds on it holds all day.
function settled(world, item) {
  return item.updatedAt < startOfUtcDay(world.now);
}

module.exports = { endOfDay, hideAfter, settled };
