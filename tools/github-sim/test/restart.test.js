'use strict';
// A restart on the same day makes the same world: it is made as of the end of its UTC day and
// what lies after the present is hidden, so whatever exists at two moments of one day has the
// same ids at both (a kept cache stays true), and every promise a world makes holds at any hour.

const test = require('node:test');
const assert = require('node:assert/strict');
const { buildWorld } = require('../src/world');
const { lastWorkingDayBefore } = require('../src/world/recentClosures');
const { checksOf, roadmap, statusOf } = require('./boardChecks');

const DAY = 86400000;
// A Monday: issues and pull requests are opened, reviewed, closed and merged during its hours.
const MOMENTS = ['10:00', '10:07', '23:50'].map((h) => Date.parse(`2025-06-02T${h}:00Z`));
const FLAGS = { teamDates: true, harnessLibrary: true, boardChecks: true, committedDates: true };

// What a client may keep, keyed by what it is, never by an id: the ids, numbers and database
// ids it was given. A key that names two things is left out.
function keptIds(world) {
  const out = new Map();
  const twice = new Set();
  const put = (key, value) => {
    if (out.has(key)) twice.add(key);
    out.set(key, value);
  };
  for (const x of world.issues.concat(world.pulls)) {
    const key = `${x.__typename} ${x.repo.nameWithOwner} ${x.createdAt} ${x.title}`;
    put(key, `${x.id} ${x.databaseId} #${x.number}`);
    for (const c of x.comments) put(`${key} comment ${c.createdAt} ${c.author} ${c.body}`, `${c.id} ${c.databaseId}`);
    for (const r of x.reviews || []) put(`${key} review ${r.author} ${r.submittedAt}`, `${r.id} ${r.databaseId}`);
    for (const e of x.timeline) put(`${key} ${e.__typename} ${e.createdAt}`, e.id);
    for (const i of x.projectItems) put(`${key} on ${i.project.title}`, `${i.id} ${i.databaseId}`);
  }
  // A run keeps its id, number and creation time; only how far it has got moves with the clock.
  for (const r of world.runs) put(`run ${r.repo.nameWithOwner} ${r.headSha}`, `${r.id} ${r.workflow.nodeId} #${r.runNumber} ${r.createdAt}`);
  for (const repo of world.repos.values()) put(`repo ${repo.nameWithOwner}`, `${repo.id} ${repo.databaseId}`);
  for (const o of world.orgs.values()) {
    for (const b of o.boards) for (const f of b.fields) put(`board ${b.number} ${f.name}`, `${b.id} ${f.id}`);
  }
  for (const key of twice) out.delete(key);
  return out;
}

// The promises every world keeps at its present.
function checkPresent(world, label) {
  const now = world.now;
  for (const x of world.issues.concat(world.pulls)) {
    for (const t of [x.createdAt, x.updatedAt, x.closedAt, x.mergedAt]) if (t) assert.ok(t <= now, `${label}: ${x.id} has a time after the present`);
    for (const e of x.timeline) assert.ok(e.createdAt <= now, `${label}: ${x.id} has an event after the present`);
    for (const c of x.comments) assert.ok(c.createdAt <= now, `${label}: ${x.id} has a comment after the present`);
    assert.equal(x.state === 'OPEN', !x.closedAt, `${label}: ${x.id} is ${x.state} with closedAt ${x.closedAt}`);
  }
  for (const pr of world.pulls) {
    assert.ok(pr.commits.length >= 1 && pr.commits.every((c) => c.committedDate <= now), `${label}: ${pr.id} commits`);
    assert.equal(pr.additions, pr.commits.reduce((s, c) => s + c.additions, 0));
    for (const r of pr.reviews) assert.ok(r.submittedAt <= now, `${label}: ${pr.id} has a review after the present`);
    // A merge closes what it references, unless someone reopened it since.
    const reopened = (issue) => issue.timeline.some((e) => e.__typename === 'ReopenedEvent' && e.createdAt >= pr.mergedAt);
    if (pr.state === 'MERGED') for (const issue of pr.closingIssues) assert.ok(issue.state === 'CLOSED' || reopened(issue), `${label}: ${issue.id} stays open after ${pr.id} merged`);
  }
  for (const repo of world.repos.values()) {
    const numbers = repo.issues.concat(repo.pulls).map((x) => x.number).sort((a, b) => a - b);
    assert.deepEqual(numbers, numbers.map((_, k) => k + 1), `${label}: ${repo.nameWithOwner} numbers`);
    if (!repo.git) assert.equal(repo.counter, numbers.length);
  }
  for (const o of world.orgs.values()) {
    for (const board of o.boards) {
      const status = board.fields.find((f) => f.name === 'Status');
      for (const item of board.items) {
        assert.ok(item.createdAt <= now && world.node(item.content.id) === item.content, `${label}: ${item.id}`);
        const events = item.content.timeline.filter((e) => e.__typename === 'ProjectV2ItemStatusChangedEvent' && e.project === board);
        if (events.length) assert.equal(events[events.length - 1].status, statusOf(item, status), `${label}: ${item.id} status`);
      }
    }
  }
  // Work under way: the newest run waits, the one before runs; nothing runs with a conclusion.
  const runs = world.runs;
  assert.ok(runs.every((r) => r.createdAt <= now && (r.status === 'completed') === (r.conclusion !== null)), `${label}: run states`);
  assert.deepEqual(runs.slice(-2).map((r) => r.status), ['in_progress', 'queued'], label);
  const ids = runs.map((r) => r.id);
  assert.deepEqual(ids, ids.slice().sort((a, b) => a - b), `${label}: run ids grow with time`);
}

function checkRoadmap(world, label, perCheck) {
  for (const [check, count] of Object.entries(checksOf(world))) assert.ok(count >= perCheck, `${label}: ${check}: ${count}`);
  const { board, status } = roadmap(world);
  const committed = board.fields.find((f) => f.name === 'Committed');
  const dated = board.items.filter((i) => i.values.get(committed.id));
  assert.ok(dated.length >= 3 && dated.every((i) => i.content.state === 'OPEN'), `${label}: committed dates on open issues`);
  assert.ok(board.items.filter((i) => i.type === 'ISSUE' && !statusOf(i, status)).length >= 3, `${label}: items without a Status`);
}

function checkSameIds(worlds) {
  const kept = worlds.map(keptIds);
  for (let a = 0; a < kept.length; a++) {
    for (let b = a + 1; b < kept.length; b++) {
      const label = `${new Date(MOMENTS[a]).toISOString()} and ${new Date(MOMENTS[b]).toISOString()}`;
      let shared = 0;
      for (const [key, ids] of kept[a]) {
        // What exists earlier in the day exists later, under the same ids.
        assert.equal(kept[b].get(key), ids, `${label}: ${key}`);
        shared += 1;
      }
      assert.ok(shared > 1000, `${label}: ${shared} shared`);
    }
  }
  // The morning holds back what the evening shows.
  assert.ok(kept[2].size > kept[0].size, `${kept[0].size} at 10:00, ${kept[2].size} at 23:50`);
}

test('demo: worlds made at 10:00, 10:07 and 23:50 of one day share the ids of all they both hold, and keep every promise', { timeout: 300000 }, () => {
  const worlds = MOMENTS.map((now) => buildWorld(Object.assign({ preset: 'demo', seed: 1, now }, FLAGS)));
  checkSameIds(worlds);
  const viewer = worlds[0].viewerLogin;
  worlds.forEach((world, k) => {
    const label = new Date(MOMENTS[k]).toISOString();
    checkPresent(world, label);
    checkRoadmap(world, label, 3);
    // The session's pull request and the review requests of every size, the same at any hour.
    assert.equal(world.sessionPull.id, worlds[0].sessionPull.id, label);
    assert.equal(world.sessionPull.state, 'OPEN', label);
    assert.equal(world.sessionIssue.state, 'OPEN', label);
    assert.deepEqual(world.reviewPulls.map((p) => [p.id, p.files.length]), worlds[0].reviewPulls.map((p) => [p.id, p.files.length]), label);
    assert.deepEqual(world.reviewPulls.map((p) => p.files.length), [1, 100, 101, 250], label);
    for (const pr of world.reviewPulls) assert.ok(pr.state === 'OPEN' && pr.reviewRequests.some((q) => q.login === viewer), `${label}: ${pr.id}`);
    // The viewer's own pull requests in every state, and ten issues assigned.
    const mine = world.pulls.filter((p) => p.state === 'OPEN' && p.author === viewer);
    assert.ok(mine.some((p) => p.mergeable === 'CONFLICTING'), label);
    assert.ok(mine.some((p) => p.reviewDecision === 'CHANGES_REQUESTED'), label);
    assert.ok(mine.some((p) => p.reviewDecision === 'APPROVED' && p.mergeable === 'MERGEABLE' && p.commits[p.commits.length - 1].checkState === 'SUCCESS'), label);
    assert.ok(mine.some((p) => p.isDraft), label);
    assert.ok(world.pulls.some((p) => p.isDraft && p.state === 'OPEN' && p.reviewRequests.some((q) => q.login === viewer)), label);
    assert.ok(world.issues.filter((i) => i.state === 'OPEN' && i.assignees.includes(viewer)).length >= 10, label);
    // Closed as completed and as not planned on the last working day before today.
    const day = lastWorkingDayBefore(world.now);
    const reasons = world.issues.filter((i) => i.closedAt >= day && i.closedAt < day + DAY).map((i) => i.stateReason);
    for (const reason of ['COMPLETED', 'NOT_PLANNED']) assert.ok(reasons.includes(reason), `${label}: ${reasons}`);
  });
});

test('large: worlds made at 10:00, 10:07 and 23:50 of one day share the ids of all they both hold, and keep every promise', { timeout: 600000 }, () => {
  const worlds = MOMENTS.map((now) => buildWorld(Object.assign({ preset: 'large', seed: 1, now }, FLAGS)));
  checkSameIds(worlds);
  worlds.forEach((world, k) => {
    const label = new Date(MOMENTS[k]).toISOString();
    checkPresent(world, label);
    checkRoadmap(world, label, 25);
    // A repository past GitHub's 1,000-result cap in a 62-day window.
    const counts = new Map();
    for (const run of world.runs) if (run.createdAt >= world.now - 62 * DAY) counts.set(run.repo, (counts.get(run.repo) || 0) + 1);
    assert.ok(Math.max(...counts.values()) > 1000, `${label}: ${Math.max(...counts.values())}`);
    assert.ok(world.repos.get('acme/handbook'), label);
  });
});

test('what a client kept from the morning still answers after a restart later that day', async (t) => {
  const { startSim, graphql, control, restGet, Q } = require('./helpers');
  const s = await startSim({ preset: 'demo', seed: 1, now: MOMENTS[0] });
  t.after(() => s.close());
  // What the application keeps of its first sync: issues and pull requests by node id and
  // number, and the jobs of recent runs.
  const issues = await graphql(s.base, s.token, Q.searchIssues, { q: 'org:acme is:issue sort:updated-desc' });
  const pulls = await graphql(s.base, s.token, Q.searchPullRequests, { q: 'org:acme is:pr sort:updated-desc' });
  const items = issues.body.data.search.nodes.concat(pulls.body.data.search.nodes);
  assert.ok(items.length >= 100);
  const runs = s.sim.world.runs.slice(-20).map((r) => `repos/${r.repo.nameWithOwner}/actions/runs/${r.id}/jobs`);

  const reset = await control(s.base, 'reset', { now: new Date(MOMENTS[1]).toISOString() });
  assert.equal(reset.status, 200);
  const byId = 'query($id: ID!) { node(id: $id) { ... on Issue { number title repository { nameWithOwner } } ... on PullRequest { number title repository { nameWithOwner } } } }';
  for (const item of items) {
    const again = await graphql(s.base, s.token, byId, { id: item.id });
    assert.deepEqual(again.body.data.node, { number: item.number, title: item.title, repository: item.repository }, item.id);
  }
  for (const path of runs) assert.equal((await restGet(s.base, s.token, path)).status, 200, path);
});
