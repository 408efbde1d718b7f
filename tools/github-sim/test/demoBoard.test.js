'use strict';
// What the board walkthrough of `make demo` counts on in the demo world, whatever the present: acme's
// first board opens on a board view with a column per Status, Todo first, and Todo holds more than
// one item, each an issue whose first board is this one (so its window shows this board's fields
// first).

const test = require('node:test');
const assert = require('node:assert/strict');
const { buildWorld } = require('../src/world');
const { NOW } = require('./helpers');

const HOUR = 3600000;

for (const hours of [0, 7, 30, 24 * 40]) {
  test(`acme's first board in the demo world ${hours} hours on`, () => {
    const world = buildWorld({ preset: 'demo', seed: 1, now: NOW + hours * HOUR });
    const board = world.organization('acme').boards.find((b) => b.number === 1);
    assert.ok(board);
    assert.equal(board.title, 'Engineering Roadmap');
    const status = board.fields.find((f) => f.name === 'Status');
    assert.deepEqual(status.options.slice(0, 2).map((o) => o.name), ['Todo', 'In Progress']);
    const first = board.views[0];
    assert.equal(first.layout, 'BOARD_LAYOUT');
    assert.deepEqual(first.verticalGroupBy, [status.id]);
    assert.deepEqual(first.groupBy, []);

    const todo = board.items.filter((item) => (item.values.get(status.id) || {}).optionId === status.options[0].id);
    assert.ok(todo.length >= 2, `${todo.length} items in Todo`);
    for (const item of todo) {
      assert.equal(item.content.__typename, 'Issue');
      assert.equal(item.content.projectItems[0].project, board);
    }
  });
}
