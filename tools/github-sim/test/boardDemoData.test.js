'use strict';
// acme's board 1 with --board-checks and --committed-dates, in the demo and large worlds: issues
// every board check catches (as the program's checks read them), a "Committed" date field with
// overdue, this-week and later dates on open issues, items without a Status; and the rest of each
// world as it is without them.

const test = require('node:test');
const assert = require('node:assert/strict');
const { buildWorld } = require('../src/world');
const { NOW } = require('./helpers');
const { roadmap, statusOf, checksOf } = require('./boardChecks');

const DAY = 86400000;

function workflowFile(world) {
  const repo = world.repository('acme', 'harness');
  const sha = repo.git.resolve('main').files.get('.dovrin/workflow.json');
  return sha === undefined ? undefined : JSON.parse(repo.git.blobs.get(sha));
}

for (const preset of ['demo', 'large']) {
  test(`${preset}: every board check catches issues on board 1`, { timeout: 120000 }, () => {
    const world = buildWorld({ preset, seed: 1, now: NOW, boardChecks: true });
    const found = checksOf(world);
    for (const [check, count] of Object.entries(found)) assert.ok(count >= 3, `${check}: ${count}`);
    assert.equal(workflowFile(world).projectNumber, 1);
    // Timelines agree with the board: the last status change names the item's Status.
    const { board, status } = roadmap(world);
    for (const item of board.items) {
      const changes = item.content.timeline.filter((e) => e.__typename === 'ProjectV2ItemStatusChangedEvent' && e.project === board);
      if (item.type === 'ISSUE' && changes.length) assert.equal(changes[changes.length - 1].status, statusOf(item, status));
    }
  });

  test(`${preset}: board 1's Committed dates and items without a Status`, { timeout: 120000 }, () => {
    const world = buildWorld({ preset, seed: 1, now: NOW, committedDates: true });
    const { board, status } = roadmap(world);
    const committed = board.fields.find((f) => f.name === 'Committed');
    assert.equal(committed.dataType, 'DATE');
    const today = Math.floor(NOW / DAY) * DAY;
    const kinds = { overdue: 0, week: 0, later: 0 };
    for (const item of board.items) {
      const value = item.values.get(committed.id);
      if (!value) continue;
      assert.equal(item.content.state, 'OPEN');
      const at = Date.parse(`${value.date}T00:00:00Z`);
      if (at < today) kinds.overdue += 1;
      else if (at < today + 7 * DAY) kinds.week += 1;
      else kinds.later += 1;
    }
    for (const [kind, count] of Object.entries(kinds)) assert.ok(count >= 1, `${kind}: ${count}`);
    const without = board.items.filter((i) => i.type === 'ISSUE' && !statusOf(i, status));
    assert.ok(without.length >= 3, `${without.length} items without a Status`);
  });
}

test('without the flags board 1 and its issues stay as they were', { timeout: 120000 }, () => {
  const plain = buildWorld({ preset: 'demo', seed: 1, now: NOW });
  const both = buildWorld({ preset: 'demo', seed: 1, now: NOW, boardChecks: true, committedDates: true });
  assert.deepEqual(both.issues.map((i) => i.id), plain.issues.map((i) => i.id));
  assert.deepEqual(both.pulls.map((p) => p.id), plain.pulls.map((p) => p.id));
  assert.deepEqual(both.runs.map((r) => r.id), plain.runs.map((r) => r.id));
  assert.equal(roadmap(plain).board.fields.some((f) => f.name === 'Committed'), false);
  const changed = both.issues.filter((issue, k) => issue.state !== plain.issues[k].state).length;
  assert.ok(changed > 0 && changed <= 3, `${changed} issues reopened`);
  for (const preset of ['demo', 'small']) {
    const world = buildWorld({ preset, seed: 1, now: NOW });
    const found = checksOf(world);
    assert.equal(found.doneButOpen, 0, `${preset}: no issue done but open without --board-checks`);
  }
});
