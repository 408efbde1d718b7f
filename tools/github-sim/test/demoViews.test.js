'use strict';
// What the field views walkthrough of `make demo` counts on: acme's harness holds two saved views of
// board 1 in the demo and large worlds, a board by Status with Priority lanes and a grid of Status by assignee;
// other worlds keep their empty list.

const test = require('node:test');
const assert = require('node:assert/strict');
const { buildWorld } = require('../src/world');
const { NOW } = require('./helpers');

function harnessFile(world, path) {
  const repo = world.repository('acme', 'harness');
  const sha = repo.git.resolve('main').files.get(path);
  return sha === undefined ? undefined : repo.git.blobs.get(sha);
}

function viewsFile(world) {
  const repo = world.repository('acme', 'harness');
  const head = repo.git.resolve('main');
  return repo.git.blobs.get(head.files.get('.dovrin/views.json'));
}

test("the demo world's harness views", () => {
  const world = buildWorld({ preset: 'demo', seed: 1, now: NOW });
  const views = JSON.parse(viewsFile(world));
  assert.ok(Array.isArray(views));
  assert.deepEqual(views.map((v) => [v.name, v.layout, v.projectNumber]), [
    ['Board by status', 'Board', 1], ['Status by assignee', 'Grid', 1]]);
  assert.deepEqual(views[0].dimensions, [{ field: { _0: 'Status' } }, { field: { _0: 'Priority' } }]);
  assert.deepEqual(views[1].dimensions, [{ field: { _0: 'Status' } }, { assignee: {} }]);
  const board = world.organization('acme').boards.find((b) => b.number === 1);
  assert.ok(board.fields.some((f) => f.name === 'Priority'));
});

test('other worlds keep their harness views as they were', () => {
  const world = buildWorld({ preset: 'small', seed: 1, now: NOW });
  assert.equal(viewsFile(world), '{\n  "views": []\n}\n');
  assert.equal(harnessFile(world, '.dovrin/workflow.json'), undefined, 'and name no workflow board');
});

test("the demo world's workflow board is board 1", () => {
  const world = buildWorld({ preset: 'demo', seed: 1, now: NOW });
  const workflow = JSON.parse(harnessFile(world, '.dovrin/workflow.json'));
  assert.equal(workflow.projectNumber, 1);
  assert.deepEqual(workflow.inProgressStatuses, ['In Progress']);
  assert.ok(world.organization('acme').boards.some((b) => b.number === 1));
});

test("the large world's harness holds the same views, so the page walk can open one", () => {
  const world = buildWorld({ preset: 'large', seed: 1, now: NOW });
  const views = JSON.parse(viewsFile(world));
  assert.deepEqual(views.map((v) => [v.name, v.layout, v.projectNumber]), [
    ['Board by status', 'Board', 1], ['Status by assignee', 'Grid', 1]]);
  const board = world.organization('acme').boards.find((b) => b.number === 1);
  assert.ok(board.fields.some((f) => f.name === 'Priority'));
});
