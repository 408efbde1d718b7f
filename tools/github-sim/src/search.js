'use strict';
// GitHub's issue and pull-request search over the world: qualifiers, free text, sorting.
// Results are cached per query text until the world changes; paging reads the cache.

const { DAY } = require('./time');

// Splits a query into words, keeping quoted phrases ("priority: high") together.
function tokenize(q) {
  const out = [];
  const re = /(-?)([A-Za-z-]+):("([^"]*)"|\S+)|"([^"]*)"|(\S+)/g;
  let m;
  while ((m = re.exec(q)) !== null) {
    if (m[2]) out.push({ key: m[2].toLowerCase(), value: m[4] !== undefined ? m[4] : m[3], negated: m[1] === '-' });
    else out.push({ text: (m[5] !== undefined ? m[5] : m[6]).toLowerCase() });
  }
  return out;
}

// One end of a date qualifier: the instant, and whether it names a whole day.
function parseInstant(text) {
  if (/^\d{4}-\d{2}-\d{2}$/.test(text)) {
    const t = Date.parse(`${text}T00:00:00Z`);
    return Number.isNaN(t) ? null : { t, day: true };
  }
  let s = text;
  if (/^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}(:\d{2})?$/.test(s)) s += 'Z';
  const t = Date.parse(s);
  return Number.isNaN(t) ? null : { t, day: false };
}

// A date qualifier's value as a half-open interval [lo, hi) of instants, or null when it
// does not parse (GitHub then matches nothing).
function parseRange(value) {
  const at = (text, edge) => {
    if (text === '*') return edge === 'lo' ? -Infinity : Infinity;
    const p = parseInstant(text);
    if (!p) return null;
    if (edge === 'lo') return p.t;
    return p.day ? p.t + DAY : p.t + 1000;
  };
  let m;
  if ((m = /^(.+)\.\.(.+)$/.exec(value))) {
    const lo = at(m[1], 'lo');
    const hi = at(m[2], 'hi');
    return lo === null || hi === null ? null : [lo, hi];
  }
  if ((m = /^(>=|<=|>|<)(.+)$/.exec(value))) {
    const p = parseInstant(m[2]);
    if (!p) return null;
    const span = p.day ? DAY : 1000;
    switch (m[1]) {
      case '>=': return [p.t, Infinity];
      case '>': return [p.t + span, Infinity];
      case '<=': return [-Infinity, p.t + span];
      default: return [-Infinity, p.t];
    }
  }
  const p = parseInstant(value);
  if (!p) return null;
  return [p.t, p.t + (p.day ? DAY : 1000)];
}

function inRange(t, range) {
  return t !== null && t !== undefined && t >= range[0] && t < range[1];
}

const SORTS = {
  created: (i) => i.createdAt,
  updated: (i) => i.updatedAt,
  comments: (i) => i.comments.length,
};

function sameLogin(a, b) {
  return !!a && !!b && a.toLowerCase() === b.toLowerCase();
}

// Compiles a query into a predicate, a sort and the repositories it can be limited to.
function compile(world, query, viewerLogin) {
  const tokens = tokenize(query);
  const preds = [];
  const texts = [];
  let sort = { key: 'created', dir: -1 };
  let owners = null;
  let repoScope = null;
  const me = (v) => (v === '@me' ? viewerLogin : v);
  const add = (negated, fn) => preds.push(negated ? (i) => !fn(i) : fn);
  const never = () => false;

  for (const tok of tokens) {
    if (tok.text !== undefined) {
      texts.push(tok.text);
      continue;
    }
    const { key, negated } = tok;
    const value = tok.value;
    const v = value.toLowerCase();
    switch (key) {
      case 'is':
      case 'type':
      case 'state':
        if (v === 'issue') add(negated, (i) => i.__typename === 'Issue');
        else if (v === 'pr' || v === 'pull-request') add(negated, (i) => i.__typename === 'PullRequest');
        else if (v === 'open') add(negated, (i) => i.state === 'OPEN');
        else if (v === 'closed') add(negated, (i) => i.state !== 'OPEN');
        else if (v === 'merged') add(negated, (i) => i.state === 'MERGED');
        else if (v === 'unmerged') add(negated, (i) => i.__typename === 'PullRequest' && i.state === 'CLOSED');
        else if (v === 'draft') add(negated, (i) => !!i.isDraft);
        else if (key === 'type') add(negated, (i) => !!i.issueType && i.issueType.name.toLowerCase() === v);
        else add(negated, never);
        break;
      case 'draft':
        add(negated, (i) => i.__typename === 'PullRequest' && !!i.isDraft === (v === 'true'));
        break;
      case 'org':
      case 'user':
        if (!negated) (owners || (owners = [])).push(v);
        add(negated, (i) => i.repo.owner.login.toLowerCase() === v && (key === 'user' || i.repo.owner.__typename === 'Organization'));
        break;
      case 'repo':
        if (!negated) (repoScope || (repoScope = [])).push(v);
        add(negated, (i) => i.repo.nameWithOwner.toLowerCase() === v);
        break;
      case 'head':
        add(negated, (i) => i.__typename === 'PullRequest' && i.headRefName === value);
        break;
      case 'archived':
        add(negated, (i) => i.repo.isArchived === (v === 'true'));
        break;
      case 'author':
        add(negated, (i) => sameLogin(i.author, me(value).replace(/^app\//, '').replace(/\[bot\]$/, '')));
        break;
      case 'assignee':
        add(negated, (i) => i.assignees.some((a) => sameLogin(a, me(value))));
        break;
      case 'review-requested': {
        const login = me(value);
        add(negated, (i) => i.__typename === 'PullRequest' && i.reviewRequests.some((r) => (r.kind === 'User' ? sameLogin(r.login, login) : r.team.members.some((m) => sameLogin(m, login)))));
        break;
      }
      case 'team-review-requested':
        add(negated, (i) => i.__typename === 'PullRequest' && i.reviewRequests.some((r) => r.kind === 'Team' && `${r.team.org.login}/${r.team.slug}`.toLowerCase() === v));
        break;
      case 'reviewed-by':
        add(negated, (i) => i.__typename === 'PullRequest' && i.reviews.some((r) => sameLogin(r.author, me(value))));
        break;
      case 'commenter':
        add(negated, (i) => i.comments.some((c) => sameLogin(c.author, me(value))));
        break;
      case 'involves': {
        const login = me(value);
        add(negated, (i) => sameLogin(i.author, login) || i.assignees.some((a) => sameLogin(a, login)) || i.comments.some((c) => sameLogin(c.author, login)) || (i.reviews || []).some((r) => sameLogin(r.author, login)));
        break;
      }
      case 'label':
        add(negated, (i) => i.labels.some((l) => l.name.toLowerCase() === v));
        break;
      case 'milestone':
        add(negated, (i) => !!i.milestone && i.milestone.title.toLowerCase() === v);
        break;
      case 'no':
        if (v === 'assignee') add(negated, (i) => i.assignees.length === 0);
        else if (v === 'label') add(negated, (i) => i.labels.length === 0);
        else if (v === 'milestone') add(negated, (i) => !i.milestone);
        else if (v === 'type') add(negated, (i) => !i.issueType);
        else add(negated, never);
        break;
      case 'linked':
        if (v === 'pr') add(negated, (i) => i.__typename === 'Issue' && i.closedBy.length > 0);
        else if (v === 'issue') add(negated, (i) => i.__typename === 'PullRequest' && i.closingIssues.length > 0);
        else add(negated, never);
        break;
      case 'reason':
        add(negated, (i) => !!i.stateReason && i.stateReason.toLowerCase().replace('_', '-') === v.replace(/"/g, ''));
        break;
      case 'created':
      case 'updated':
      case 'closed':
      case 'merged': {
        const range = parseRange(value);
        const field = { created: 'createdAt', updated: 'updatedAt', closed: 'closedAt', merged: 'mergedAt' }[key];
        add(negated, range ? (i) => inRange(i[field], range) : never);
        break;
      }
      case 'sort': {
        const m = /^(created|updated|comments)(?:-(asc|desc))?$/.exec(v);
        if (m) sort = { key: m[1], dir: m[2] === 'asc' ? 1 : -1 };
        break;
      }
      case 'in':
        // Where free text is looked for; title and body are both searched anyway.
        break;
      default:
        // GitHub reads an unknown qualifier as words to look for.
        texts.push(`${key}:${v}`);
    }
  }
  for (const t of texts) preds.push((i) => i.title.toLowerCase().includes(t) || (i.body || '').toLowerCase().includes(t));
  return { preds, sort, owners, repoScope };
}

function candidates(world, compiled) {
  const repos = [];
  if (compiled.repoScope) {
    for (const name of compiled.repoScope) {
      const r = world.repos.get(name);
      if (r) repos.push(r);
    }
  } else if (compiled.owners) {
    for (const r of world.repos.values()) if (compiled.owners.includes(r.owner.login.toLowerCase())) repos.push(r);
  } else {
    repos.push(...world.repos.values());
  }
  const out = [];
  for (const r of repos) {
    for (const i of r.issues) out.push(i);
    for (const p of r.pulls) out.push(p);
  }
  return out;
}

// Every match of an issue search, sorted. Paging (and its cap of 1000) is the caller's.
function searchIssues(world, query, viewerLogin) {
  const key = `${viewerLogin}\u0000${query}`;
  if (!world.searchCache) world.searchCache = new Map();
  const cached = world.searchCache.get(key);
  if (cached) return cached;
  const compiled = compile(world, query, viewerLogin);
  const matches = candidates(world, compiled).filter((i) => compiled.preds.every((p) => p(i)));
  const by = SORTS[compiled.sort.key];
  const dir = compiled.sort.dir;
  matches.sort((a, b) => dir * (by(a) - by(b)) || dir * (a.databaseId - b.databaseId));
  if (world.searchCache.size > 500) world.searchCache.clear();
  world.searchCache.set(key, matches);
  return matches;
}

// Repository search: owner qualifiers, archived state and words in the name or description.
function searchRepositories(world, query) {
  const tokens = tokenize(query);
  let list = [...world.repos.values()];
  for (const tok of tokens) {
    if (tok.text !== undefined) list = list.filter((r) => r.name.toLowerCase().includes(tok.text) || (r.description || '').toLowerCase().includes(tok.text));
    else if (tok.key === 'org' || tok.key === 'user') list = list.filter((r) => r.owner.login.toLowerCase() === tok.value.toLowerCase());
    else if (tok.key === 'archived') list = list.filter((r) => r.isArchived === (tok.value === 'true'));
    else if (tok.key === 'repo') list = list.filter((r) => r.nameWithOwner.toLowerCase() === tok.value.toLowerCase());
  }
  return list.sort((a, b) => b.pushedAt - a.pushedAt);
}

module.exports = { searchIssues, searchRepositories, parseRange, tokenize };
