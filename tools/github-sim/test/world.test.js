'use strict';
// The generated world: deterministic, anchored to the server's present, shaped as the
// presets promise, and consistent with itself.

const test = require('node:test');
const assert = require('node:assert/strict');
const { buildWorld } = require('../src/world');
const { NOW } = require('./helpers');

const DAY = 86400000;
const demo = buildWorld({ preset: 'demo', seed: 1, now: NOW });

function fingerprint(w) {
  return JSON.stringify([
    w.issues.slice(0, 50).map((i) => [i.id, i.title, i.createdAt, i.state, i.assignees]),
    w.pulls.slice(-50).map((p) => [p.id, p.mergedAt, p.additions, p.reviews.length]),
    w.runs.slice(0, 20).map((r) => [r.id, r.conclusion, r.createdAt]),
  ]);
}

test('the same seed and present give the same world; another seed another', () => {
  assert.equal(fingerprint(buildWorld({ preset: 'demo', seed: 1, now: NOW })), fingerprint(demo));
  assert.notEqual(fingerprint(buildWorld({ preset: 'demo', seed: 2, now: NOW })), fingerprint(demo));
});

test('the demo preset has the promised shape', () => {
  const org = demo.organization('acme');
  assert.equal(org.members.length, 15);
  assert.equal(org.teams.length, 4);
  assert.equal(org.repos.length, 8);
  assert.equal(org.repos.filter((r) => r.isArchived).length, 1);
  assert.equal(org.boards.length, 3);
  // The sizes are those of the day's world: at its last second all of it shows; earlier, what is
  // made after the present is held back.
  const lastSecond = buildWorld({ preset: 'demo', seed: 1, now: Math.floor(NOW / DAY) * DAY + DAY - 1000 });
  for (const w of [demo, lastSecond]) {
    const ofOrg = (list) => list.filter((x) => x.repo.owner === w.organization('acme')).length;
    assert.equal(ofOrg(w.issues) + ofOrg(w.heldBack.issues), 600);
    assert.equal(ofOrg(w.pulls) + ofOrg(w.heldBack.pulls), 900);
    assert.equal(w.runs.length + w.heldBack.runs.length, 5000);
  }
  assert.ok(demo.heldBack.pulls.length > 0, 'a Monday morning has pull requests still to come');
  assert.deepEqual([lastSecond.heldBack.issues.length, lastSecond.heldBack.pulls.length, lastSecond.heldBack.runs.length], [0, 0, 0]);
  const viewer = demo.user(demo.viewerLogin);
  assert.ok(viewer.repos.length >= 1, 'the personal account has repositories');
  assert.ok(demo.issues.some((i) => i.repo.owner === viewer));
});

test('time is relative to the present: nothing in the future, recent windows hold data', () => {
  for (const i of demo.issues.concat(demo.pulls)) {
    for (const t of [i.createdAt, i.updatedAt, i.closedAt, i.mergedAt]) if (t) assert.ok(t <= NOW, `${i.id} has a time after now`);
    assert.ok(i.createdAt >= NOW - 400 * DAY);
  }
  const later = buildWorld({ preset: 'demo', seed: 1, now: NOW + 98 * DAY }); // whole weeks keep working days
  const recent = (w) => w.pulls.filter((p) => p.mergedAt && p.mergedAt >= w.now - 14 * DAY).length;
  assert.ok(recent(demo) >= 20);
  assert.equal(recent(later), recent(demo), 'moving the present moves the whole world');
  assert.ok(demo.issues.filter((i) => i.updatedAt >= NOW - 14 * DAY).length >= 20);
});

test('items carry what the application reads', () => {
  const p = demo.pulls;
  const i = demo.issues;
  assert.ok(p.some((x) => x.isDraft));
  assert.ok(p.some((x) => x.reviews.length > 0));
  assert.ok(p.some((x) => x.reviewRequests.some((r) => r.kind === 'Team')));
  assert.ok(p.some((x) => x.timeline.some((e) => e.__typename === 'ReviewRequestRemovedEvent')));
  // Merged ones too, with the removal before the merge.
  assert.ok(p.some((x) => x.mergedAt && x.timeline.some((e) => e.__typename === 'ReviewRequestRemovedEvent' && e.createdAt < x.mergedAt)));
  assert.ok(p.some((x) => x.closingIssues.length));
  assert.ok(p.some((x) => x.commits[x.commits.length - 1].checkState === 'FAILURE'));
  assert.ok(p.every((x) => x.additions === x.commits.reduce((s, c) => s + c.additions, 0)));
  assert.ok(i.some((x) => x.issueType && x.issueType.name === 'Bug'));
  assert.ok(i.some((x) => x.milestone));
  assert.ok(i.some((x) => x.timeline.some((e) => e.__typename === 'ReopenedEvent')));
  assert.ok(i.some((x) => x.timeline.some((e) => e.__typename === 'AssignedEvent')));
  for (const epic of i.filter((x) => x.subIssues.length)) {
    assert.equal(epic.issueType.name, 'Epic');
    for (const child of epic.subIssues) assert.equal(child.parent, epic);
    assert.equal(epic.timeline.filter((e) => e.__typename === 'SubIssueAddedEvent').length, epic.subIssues.length);
  }
  // Some sub-issues are worked on through pull requests, open ones and merged ones.
  const subIssuePulls = i.filter((x) => x.parent).flatMap((x) => x.closedBy);
  assert.ok(subIssuePulls.some((pr) => pr.state === 'OPEN'));
  assert.ok(subIssuePulls.some((pr) => pr.state === 'MERGED'));
  // Numbers are per repository, shared by issues and pull requests, without gaps.
  for (const repo of demo.repos.values()) {
    const numbers = repo.issues.concat(repo.pulls).map((x) => x.number).sort((a, b) => a - b);
    assert.deepEqual(numbers, numbers.map((_, k) => k + 1));
  }
  // A merged pull request closes the issues it references.
  for (const pr of p.filter((x) => x.state === 'MERGED')) for (const issue of pr.closingIssues) assert.equal(issue.state, 'CLOSED');
});

test('each board item\'s status is where its status-change events end', () => {
  let checked = 0;
  for (const board of demo.organization('acme').boards) {
    const status = board.fields.find((f) => f.name === 'Status');
    assert.ok(board.fields.some((f) => f.dataType === 'ITERATION') || board.fields.some((f) => f.dataType === 'DATE'));
    assert.ok(board.views.length >= 2);
    for (const item of board.items) {
      if (item.type !== 'ISSUE') continue;
      const events = item.content.timeline.filter((e) => e.__typename === 'ProjectV2ItemStatusChangedEvent' && e.project === board);
      assert.ok(events.length >= 1);
      const current = status.options.find((o) => o.id === item.values.get(status.id).optionId).name;
      assert.equal(events[events.length - 1].status, current);
      assert.equal(events[0].previousStatus, '');
      checked += 1;
    }
  }
  assert.ok(checked > 50);
});

test('Actions runs have jobs and steps, built the same way each time', () => {
  const failed = demo.runs.find((r) => r.conclusion === 'failure' && r.runAttempt === 2);
  assert.ok(failed);
  const jobs = demo.jobsFor(failed);
  assert.deepEqual(demo.jobsFor(failed), jobs);
  assert.ok(jobs.some((j) => j.conclusion === 'failure'));
  assert.ok(jobs.every((j) => j.steps.length > 3));
  const first = demo.jobsFor(failed, 1);
  assert.ok(first.every((j) => j.id !== jobs[0].id), 'each attempt has jobs of its own');
  const ids = demo.runs.map((r) => r.id);
  assert.deepEqual(ids, ids.slice().sort((a, b) => a - b), 'run ids grow with time');
});
