'use strict';
// Cursor paging over a list, as GitHub's connections page: opaque cursors, at most 100 nodes
// a page, and first or last required.

const { githubError } = require('./errors');

function encodeCursor(position) {
  return Buffer.from(`cursor:${position}`).toString('base64');
}

// The 1-based position a cursor stands for, or an error for a cursor we never issued.
function decodeCursor(cursor) {
  const text = Buffer.from(String(cursor), 'base64').toString('utf8');
  const m = /^cursor:(\d+)$/.exec(text);
  if (!m || encodeCursor(Number(m[1])) !== cursor) {
    throw githubError('INVALID_CURSOR_ARGUMENTS', `\`${cursor}\` does not appear to be a valid cursor.`);
  }
  return Number(m[1]);
}

// Pages `list` by first/after/last/before. `limit` caps how far into the list paging may
// reach (search stops at 1000); `totalCount` defaults to the list's length.
function paginate(list, args, { limit = Infinity, totalCount, map } = {}) {
  const reachable = Math.min(list.length, limit);
  let start = 0;
  let end = reachable;
  if (args.after !== undefined && args.after !== null) start = Math.min(decodeCursor(args.after), reachable);
  if (args.before !== undefined && args.before !== null) end = Math.max(start, Math.min(decodeCursor(args.before) - 1, reachable));
  let from = start;
  let to = end;
  if (typeof args.first === 'number') to = Math.min(end, start + Math.max(0, args.first));
  else if (typeof args.last === 'number') from = Math.max(start, end - Math.max(0, args.last));
  const slice = list.slice(from, to);
  const nodes = map ? slice.map(map) : slice;
  const edges = nodes.map((node, i) => ({ cursor: encodeCursor(from + i + 1), node }));
  return {
    nodes,
    edges,
    totalCount: totalCount !== undefined ? totalCount : list.length,
    pageInfo: {
      hasNextPage: to < end,
      hasPreviousPage: from > start,
      startCursor: nodes.length ? encodeCursor(from + 1) : null,
      endCursor: nodes.length ? encodeCursor(to) : null,
    },
  };
}

module.exports = { paginate, encodeCursor, decodeCursor };
