'use strict';
// A board's items filtered as GitHub filters them by `query` (a view's filter): the terms on a small
// board whose every item differs in one way, then the demo world's own views through GraphQL.

const test = require('node:test');
const assert = require('node:assert/strict');
const { filterItems, terms } = require('../src/projectFilter');
const { buildWorld } = require('../src/world');
const { startSim, graphql, NOW } = require('./helpers');

const DAY = 24 * 3600 * 1000;
const monday = Date.parse('2025-05-26T00:00:00Z');

function smallBoard() {
  const status = { id: 'F1', name: 'Status', dataType: 'SINGLE_SELECT', options: [{ id: 'o1', name: 'New' }, { id: 'o2', name: 'In Progress' }, { id: 'o3', name: 'Done' }] };
  const sprint = {
    id: 'F2', name: 'Sprint', dataType: 'ITERATION',
    configuration: { all: [{ id: 'i1', title: 'Sprint 1', start: monday - 14 * DAY, duration: 14 }, { id: 'i2', title: 'Sprint 2', start: monday, duration: 14 }, { id: 'i3', title: 'Sprint 3', start: monday + 14 * DAY, duration: 14 }] },
  };
  const points = { id: 'F3', name: 'Points', dataType: 'NUMBER' };
  const due = { id: 'F4', name: 'Due date', dataType: 'DATE' };
  const repo = { name: 'api', nameWithOwner: 'acme/api' };
  const make = (n, content, values, type = 'ISSUE') => ({
    id: `I${n}`, type, isArchived: false,
    content: Object.assign({ title: `Item ${n}`, state: 'OPEN', assignees: [], labels: [], repo, milestone: null }, content),
    values: new Map(Object.entries(values)),
  });
  const items = [
    make(1, { title: 'Fix login crash', labels: [{ name: 'bug' }], assignees: ['mara'] }, { F1: { optionId: 'o1' }, F2: { iterationId: 'i2' }, F3: { number: 3 } }),
    make(2, { labels: [{ name: 'ui' }], state: 'CLOSED' }, { F1: { optionId: 'o3' }, F2: { iterationId: 'i1' }, F3: { number: 8 }, F4: { date: '2025-05-30' } }),
    make(3, { assignees: ['theo'], milestone: { title: 'v2' } }, { F1: { optionId: 'o2' }, F2: { iterationId: 'i3' } }),
    make(4, { title: 'Add "quick" search', state: 'MERGED', isDraft: false, repo: { name: 'web', nameWithOwner: 'acme/web' } }, { F4: { date: '2025-06-10' } }, 'PULL_REQUEST'),
  ];
  return { board: { fields: [status, sprint, points, due] }, items };
}

test('the filter text splits at spaces outside quotes and drops the quotes', () => {
  assert.deepEqual(terms('status:"In Progress"  label:bug "due date":>@today'), ['status:In Progress', 'label:bug', 'due date:>@today']);
  assert.deepEqual(terms(''), []);
  assert.deepEqual(terms(null), []);
});

test('each kind of term lets through the items GitHub would', () => {
  const { board, items } = smallBoard();
  const cases = [
    ['', ['I1', 'I2', 'I3', 'I4']],
    ['status:New', ['I1']],
    ['STATUS:new', ['I1'], 'letter case does not matter'],
    ['status:New,Done', ['I1', 'I2'], 'a comma means any of them'],
    ['-status:New', ['I2', 'I3', 'I4'], 'an item with no status is not New'],
    ['status:"In Progress"', ['I3']],
    ['no:status', ['I4']],
    ['has:status', ['I1', 'I2', 'I3']],
    ['no:assignee', ['I2', 'I4']],
    ['-no:assignee', ['I1', 'I3']],
    ['no:milestone', ['I1', 'I2', 'I4']],
    ['label:bug', ['I1']],
    ['-label:bug,ui', ['I3', 'I4']],
    ['assignee:mara', ['I1']],
    ['assignee:@me', ['I3'], '@me is the viewer'],
    ['repo:acme/web', ['I4']],
    ['milestone:v2', ['I3']],
    ['is:open', ['I1', 'I3']],
    ['is:closed', ['I2', 'I4']],
    ['is:merged', ['I4']],
    ['is:pr', ['I4']],
    ['is:issue -is:closed', ['I1', 'I3']],
    ['iteration:@current', [], 'no field is named iteration'],
    ['sprint:@current', ['I1']],
    ['sprint:@previous', ['I2']],
    ['sprint:@next', ['I3']],
    ['sprint:>=@current', ['I1', 'I3']],
    ['sprint:"Sprint 1"', ['I2']],
    ['points:>3', ['I2']],
    ['points:1..5', ['I1']],
    ['"due date":<@today', ['I2']],
    ['due-date:>=@today', ['I4'], 'a field name with spaces may be written with hyphens'],
    ['crash', ['I1'], 'a free word is looked for in the title'],
    ['"quick" search', ['I4']],
    ['status:New label:ui', [], 'every term must hold'],
    ['nosuchfield:x', []],
    ['-nosuchfield:x', ['I1', 'I2', 'I3', 'I4']],
  ];
  for (const [query, ids, why] of cases) {
    const got = filterItems(board, items, query, NOW, { viewer: 'theo' }).map((it) => it.id);
    assert.deepEqual(got, ids, `${query}${why ? ` (${why})` : ''}`);
  }
});

const ITEMS = `query($org: String!, $number: Int!, $query: String) {
  organization(login: $org) { projectV2(number: $number) {
    views(first: 20) { nodes { name filter } }
    all: items(first: 100) { totalCount }
    items(first: 100, query: $query) { totalCount nodes { fieldValues(first: 20) { nodes {
      ... on ProjectV2ItemFieldSingleSelectValue { name field { ... on ProjectV2FieldCommon { name } } }
      ... on ProjectV2ItemFieldIterationValue { title startDate duration field { ... on ProjectV2FieldCommon { name } } }
    } } } }
  } }
}`;

test("the demo world's views list only what their filters let through", async () => {
  const world = buildWorld({ preset: 'demo', seed: 1, now: NOW });
  const boards = world.organization('acme').boards;
  const { sim, base, token, close } = await startSim({ preset: 'demo', seed: 1 });
  try {
    const ask = async (number, query) => {
      const reply = await graphql(base, token, ITEMS, { org: 'acme', number, query });
      assert.equal(reply.status, 200);
      assert.equal(reply.body.errors, undefined, JSON.stringify(reply.body.errors));
      return reply.body.data.organization.projectV2;
    };
    const viewed = (number, name) => {
      const board = boards.find((b) => b.number === number);
      assert.ok(board, `board ${number}`);
      return [board, board.views.find((v) => v.name === name)];
    };
    const valueOf = (node, field) => node.fieldValues.nodes.find((v) => v.field && v.field.name === field);

    const [bugs, triage] = viewed(boards.find((b) => b.views.some((v) => v.name === 'Triage')).number, 'Triage');
    const triaged = await ask(bugs.number, triage.filter);
    assert.ok(triaged.items.totalCount > 0 && triaged.items.totalCount < triaged.all.totalCount,
      `${triaged.items.totalCount} of ${triaged.all.totalCount}`);
    for (const node of triaged.items.nodes) assert.equal(valueOf(node, 'Status').name, 'New');

    const sprintBoard = boards.find((b) => b.views.some((v) => v.filter === 'iteration:@current'));
    const current = await ask(sprintBoard.number, 'iteration:@current');
    assert.ok(current.items.totalCount > 0 && current.items.totalCount < current.all.totalCount);
    const titles = new Set(current.items.nodes.map((n) => valueOf(n, 'Iteration').title));
    assert.equal(titles.size, 1, [...titles].join(', '));
    const [sprint] = current.items.nodes.map((n) => valueOf(n, 'Iteration'));
    const start = Date.parse(sprint.startDate);
    assert.ok(start <= sim.world.now && sim.world.now < start + sprint.duration * DAY, 'the sprint under way now');

    const everything = await ask(bugs.number, '');
    assert.equal(everything.items.totalCount, everything.all.totalCount, 'an empty query filters nothing');
  } finally {
    await close();
  }
});
