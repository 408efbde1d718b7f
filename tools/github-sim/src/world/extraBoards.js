'use strict';
// Boards and draft items added on request (POST /_sim/boards), for the cases the generated world
// has too few of: an owner with more boards than one page lists, closed boards among them, and
// draft issues on a board.

const { MINUTE } = require('../time');

// Adds `count` empty boards to the owner, numbered after its last; `closed` closes them.
function addBoards(world, owner, count, { closed = false, title = 'Extra board' } = {}) {
  const added = [];
  const next = (owner.boards || []).reduce((n, b) => Math.max(n, b.number), 0) + 1;
  owner.boards = owner.boards || [];
  for (let i = 0; i < count; i++) {
    const board = {
      __typename: 'ProjectV2', id: world.ids.node('PVT'), databaseId: world.ids.database('project'), number: next + i,
      title: `${title} ${String(next + i).padStart(3, '0')}`, shortDescription: '', readme: '',
      closed, public: false, owner, creator: owner.login, createdAt: world.now - 30 * MINUTE, updatedAt: world.now - 30 * MINUTE,
      fields: [], views: [], items: [],
    };
    world.addNode(board);
    owner.boards.push(board);
    added.push(board);
  }
  return added;
}

// Puts a draft issue on the board; its content has no id GitHub shows, no number and no repository.
function addDraft(world, board, title, assignees = []) {
  const at = Math.floor((world.now - 5 * MINUTE) / 1000) * 1000;
  const draft = { __typename: 'DraftIssue', id: world.ids.node('DI', 'lADO'), title, body: '', assignees, labels: [], createdAt: at, updatedAt: at, projectItems: [] };
  world.addNode(draft);
  const item = {
    __typename: 'ProjectV2Item', id: world.ids.node('PVTI', 'lADO'), databaseId: world.ids.database('item'), project: board,
    content: draft, type: 'DRAFT_ISSUE', values: new Map(), createdAt: at, updatedAt: at, isArchived: false, creator: board.owner.login,
  };
  world.addNode(item);
  board.items.push(item);
  draft.projectItems.push(item);
  return item;
}

// The control endpoint's body: {owner, count?, closed?, title?} adds boards; {owner, board, draft}
// adds a draft titled `draft` to board number `board`.
function applyBoardsRequest(world, body) {
  const owner = world.organization(body.owner) || world.user(body.owner);
  if (!owner) throw new Error(`no owner "${body.owner}"`);
  if (body.draft !== undefined) {
    const board = (owner.boards || []).find((b) => b.number === Number(body.board));
    if (!board) throw new Error(`no board ${body.board} of "${body.owner}"`);
    const item = addDraft(world, board, String(body.draft), Array.isArray(body.assignees) ? body.assignees : []);
    return { items: [item.id] };
  }
  const boards = addBoards(world, owner, Number(body.count || 1), { closed: !!body.closed, title: body.title || undefined });
  return { boards: boards.map((b) => ({ id: b.id, number: b.number, title: b.title, closed: b.closed })) };
}

module.exports = { addBoards, addDraft, applyBoardsRequest };
