'use strict';
// More of acme's Engineering Roadmap (board 1), for the demo and large worlds when asked for:
// --committed-dates gives the board a date field "Committed" holding overdue, this-week and later
// dates on open issues, and puts a few open issues on it without a Status; --board-checks makes
// issues that each of the board checks catches (closed but not done, pull request merged but not
// done, in review without an open pull request, done but open, quiet in progress) and names the
// board as the issue workflow's in the harness. Drawn from streams of their own and made after
// the rest of the world, so every world stays as it was without them. Built on items that have
// stood still since before the day began, with times before it, so they show all day.

const { Random } = require('../random');
const { DAY, HOUR, MINUTE, isoDate } = require('../time');
const { addItem } = require('./boards');
const { addEvent, finishItem } = require('./generate');
const { settled } = require('./present');
const { startOfUtcDay } = require('../time');

const QUIET_DAYS = 5;

function roadmap(world) {
  if (world.presetName !== 'demo' && world.presetName !== 'large') return null;
  const org = world.organization('acme');
  const board = org && (org.boards || []).find((b) => b.number === 1);
  return board ? { org, board, status: board.fields.find((f) => f.name === 'Status') } : null;
}

function statusOf(item, status) {
  const value = item.values.get(status.id);
  const option = value && status.options.find((o) => o.id === value.optionId);
  return option ? option.name : null;
}

function statusEvents(issue, board) {
  return issue.timeline.filter((e) => e.__typename === 'ProjectV2ItemStatusChangedEvent' && e.project === board);
}

// Moves the item to `name` at `at`, as a person would on the board.
function moveTo(world, board, status, item, name, at) {
  const issue = item.content;
  const events = statusEvents(issue, board);
  const prev = events.length ? events[events.length - 1].status : '';
  const t = Math.floor(at / 1000) * 1000;
  issue.timeline.push({
    __typename: 'ProjectV2ItemStatusChangedEvent', id: world.ids.node('PVTISCE', 'lADO', world.ids.nth(`${issue.id}/ProjectV2ItemStatusChangedEvent`)), createdAt: t,
    actor: issue.assignees[0] || issue.author, project: board, previousStatus: prev, status: name, wasAutomated: false, subject: issue,
  });
  item.values.set(status.id, { optionId: status.options.find((o) => o.name === name).id, updatedAt: t });
  item.updatedAt = Math.max(item.updatedAt, t);
}

// Takes back the automatic move to Done at the close: the item stays where it was before.
function undoDone(board, status, item) {
  const issue = item.content;
  const events = statusEvents(issue, board);
  const last = events[events.length - 1];
  issue.timeline.splice(issue.timeline.indexOf(last), 1);
  const before = events[events.length - 2];
  item.values.set(status.id, { optionId: status.options.find((o) => o.name === before.status).id, updatedAt: before.createdAt });
}

// Issues each board check catches, `perCheck` of each, drawn from the board's items.
function addBoardCheckIssues(world) {
  const found = world.boardChecks && roadmap(world);
  if (!found) return;
  const { org, board, status } = found;
  const rng = new Random(world.seed).fork('board-checks');
  const perCheck = world.presetName === 'large' ? 25 : 3;
  const now = startOfUtcDay(world.now);
  const used = new Set();
  const items = board.items.filter((i) => i.type === 'ISSUE' && i.content.number > 0 && i.updatedAt < now - HOUR && settled(world, i.content));
  const take = (filter) => {
    const pool = items.filter((i) => !used.has(i) && filter(i));
    const picked = rng.sample(pool, perCheck);
    for (const i of picked) used.add(i);
    return picked;
  };
  const closedDone = (i) => i.content.state === 'CLOSED' && i.content.stateReason === 'COMPLETED' && statusOf(i, status) === 'Done'
    && i.content.closedAt > now - 60 * DAY && i.content.closedAt < now - 6 * HOUR && statusEvents(i.content, board).length >= 2;
  const openWithoutPulls = (name) => (i) => i.content.state === 'OPEN' && i.content.closedBy.length === 0 && statusOf(i, status) === name;
  const touched = new Set();

  // Closed, but the board still says in progress or in review.
  for (const item of take(closedDone)) {
    undoDone(board, status, item);
    touched.add(item.content);
  }
  // Every linked pull request merged, the issue reopened and its card left short of Done.
  for (const item of take((i) => closedDone(i) && i.content.closedBy.length > 0 && i.content.closedBy.every((p) => p.state === 'MERGED'))) {
    const issue = item.content;
    undoDone(board, status, item);
    const at = Math.min(now - MINUTE, issue.closedAt + rng.int(1, 5) * HOUR);
    addEvent(world, issue, 'ReopenedEvent', Math.floor(at / 1000) * 1000, issue.author, { stateReason: 'REOPENED' });
    issue.state = 'OPEN';
    issue.closedAt = null;
    issue.stateReason = null;
    touched.add(issue);
  }
  // In review with no pull request open.
  for (const item of take(openWithoutPulls('In Progress'))) {
    moveTo(world, board, status, item, 'In Review', Math.max(item.updatedAt + HOUR, now - rng.int(1, 3) * DAY));
    touched.add(item.content);
  }
  // Done on the board, still open.
  for (const item of take(openWithoutPulls('In Progress'))) {
    moveTo(world, board, status, item, 'Done', Math.max(item.updatedAt + HOUR, now - rng.int(1, 4) * DAY));
    touched.add(item.content);
  }
  // Quiet in progress: started more than five days ago with nothing since. The world has such
  // issues of its own; Todo issues are started long ago only where it has too few.
  const quiet = items.filter((i) => !used.has(i) && openWithoutPulls('In Progress')(i)
    && statusEvents(i.content, board).slice(-1)[0].createdAt < now - QUIET_DAYS * DAY);
  if (quiet.length < perCheck) {
    for (const item of take((i) => openWithoutPulls('Todo')(i) && i.updatedAt < now - 30 * DAY).slice(0, perCheck - quiet.length)) {
      moveTo(world, board, status, item, 'In Progress', Math.max(item.updatedAt + HOUR, now - rng.int(8, 25) * DAY));
      touched.add(item.content);
    }
  }
  for (const issue of touched) finishItem(issue);

  // The checks read the workflow board from the harness: the demo world names it already.
  const harness = world.repos.get('acme/harness');
  if (harness && harness.git.resolve('main') && !harness.git.resolve('main').files.has('.dovrin/workflow.json')) {
    const text = '{\n  "fallBackToPullRequests" : true,\n  "inProgressStatuses" : [\n    "In Progress"\n  ],\n  "projectNumber" : 1\n}\n';
    harness.git.branches.set('main', harness.git.commit(harness.git.branches.get('main'), { '.dovrin/workflow.json': text }, 'Dovrin: the issue workflow', now - 20 * DAY));
  }
}

// The "Committed" date field and items without a Status.
function addCommittedDates(world) {
  const found = world.committedDates && roadmap(world);
  if (!found) return;
  const { org, board, status } = found;
  const rng = new Random(world.seed).fork('committed-dates');
  const now = startOfUtcDay(world.now);
  const field = {
    __typename: 'ProjectV2Field', id: world.ids.node('PVTF', 'lADO', `${board.id}/field/Committed`), databaseId: world.ids.database('field', `${board.id}/field/Committed`), name: 'Committed',
    dataType: 'DATE', project: board, createdAt: now - 45 * DAY, updatedAt: now - 45 * DAY,
  };
  world.addNode(field);
  board.fields.push(field);
  const today = Math.floor(now / DAY) * DAY;
  // Overdue, due within the week (a day or more ahead, whatever the viewer's zone) and later.
  const kinds = [[-20, -2], [1, 5], [10, 60]];
  const open = board.items.filter((i) => i.type === 'ISSUE' && i.content.state === 'OPEN' && statusOf(i, status) !== 'Done' && settled(world, i.content));
  open.forEach((item, k) => {
    const [lo, hi] = kinds[k % kinds.length];
    if (k >= kinds.length && !rng.chance(0.4)) return;
    item.values.set(field.id, { date: isoDate(today + rng.int(lo, hi) * DAY), updatedAt: Math.max(item.createdAt, now - rng.int(1, 40) * DAY) });
  });
  // A few open issues put on the board without a Status yet.
  const onBoard = new Set(board.items.map((i) => i.content));
  const pool = world.issues.filter((i) => i.repo.owner === org && i.state === 'OPEN' && i.number > 0 && !onBoard.has(i) && settled(world, i)).sort((a, b) => a.createdAt - b.createdAt);
  const count = world.presetName === 'large' ? 40 : 4;
  for (const issue of rng.sample(pool.slice(-200), count)) {
    const at = Math.floor(Math.max(issue.createdAt + MINUTE, now - rng.int(1, 10) * DAY) / 1000) * 1000;
    addItem(world, board, issue, Math.min(at, now - MINUTE), issue.author);
  }
}

module.exports = { addBoardCheckIssues, addCommittedDates };
