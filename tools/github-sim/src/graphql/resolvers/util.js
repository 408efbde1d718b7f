'use strict';
// Small helpers shared by the resolver modules.

const { paginate } = require('../connection');

const page = (list, args, opts) => paginate(list, args, opts);

// Web addresses are built from the address the request came in on, so they always point
// back at this simulator.
const webUrl = (ctx, path) => `${ctx.web}/${path.replace(/^\//, '')}`;

function avatarUrl(ctx, obj, args) {
  const size = args && args.size ? `&s=${args.size}` : '';
  const kind = obj.__typename === 'Organization' ? 'o' : 'u';
  return `${ctx.web}/avatars/${kind}/${obj.databaseId}?v=4${size}`;
}

function itemPath(item) {
  return `${item.repo.nameWithOwner}/${item.__typename === 'PullRequest' ? 'pull' : 'issues'}/${item.number}`;
}

// Orders a list by a GitHub IssueOrder-like argument ({field, direction}).
function ordered(list, orderBy, fields) {
  if (!orderBy || !orderBy.field) return list;
  const key = fields[orderBy.field];
  if (!key) return list;
  const dir = orderBy.direction === 'DESC' ? -1 : 1;
  return list.slice().sort((a, b) => {
    const x = key(a);
    const y = key(b);
    return dir * (x < y ? -1 : x > y ? 1 : 0);
  });
}

// SNAKE_CASE item type names to the timeline typename they select.
function typenameOfItemType(value) {
  return value.toLowerCase().split('_').map((w) => w[0].toUpperCase() + w.slice(1)).join('');
}

module.exports = { page, webUrl, avatarUrl, itemPath, ordered, typenameOfItemType };
