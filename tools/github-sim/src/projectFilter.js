'use strict';
// A board's item filter, as GitHub reads the `query` of ProjectV2.items and a view's filter:
// space-separated terms that must all hold; `field:value` (values split by commas match any of
// them), `-field:value` for none of them, `no:field` and `has:field`, `is:` for state and kind,
// `label:`, `assignee:`, `repo:`, `milestone:`, `type:`, the board's own fields by name
// (`status:`, `iteration:@current`, `points:>3`, `date:<@today`), quotes around values and field
// names with spaces, and free words matched in the title. Letter case never matters.

const DAY = 24 * 3600 * 1000;

// Splits the text into terms; a quoted stretch stays whole and loses its quotes.
function terms(text) {
  const out = [];
  let current = '';
  let quoted = false;
  let any = false;
  for (const ch of String(text || '')) {
    if (ch === '"') {
      quoted = !quoted;
      any = true;
    } else if (/\s/.test(ch) && !quoted) {
      if (any) out.push(current);
      current = '';
      any = false;
    } else {
      current += ch;
      any = true;
    }
  }
  if (any) out.push(current);
  return out;
}

// One term as { negated, key, values } or { negated, word }. The key is split at the first colon
// outside quotes, which terms() has already taken away, so `"due date":x` reads as `due date:x`.
function parseTerm(term) {
  let negated = false;
  let rest = term;
  if (rest.startsWith('-') && rest.length > 1) {
    negated = true;
    rest = rest.slice(1);
  }
  const colon = rest.indexOf(':');
  if (colon <= 0) return { negated, word: rest.toLowerCase() };
  const key = rest.slice(0, colon).toLowerCase();
  const values = rest.slice(colon + 1).split(',').map((v) => v.trim()).filter((v) => v.length);
  return { negated, key, values };
}

function parse(text) {
  return terms(text).map(parseTerm);
}

const lower = (v) => String(v).toLowerCase();

function dayOf(ms) {
  return Math.floor(ms / DAY) * DAY;
}

// `@today`, `@today-7d` or a date, as the start of its UTC day; null when it is neither.
function dateValue(text, now) {
  const m = /^@today(?:([+-])(\d+)d)?$/i.exec(text);
  if (m) return dayOf(now) + (m[1] === '-' ? -1 : 1) * Number(m[2] || 0) * DAY;
  const t = Date.parse(text);
  return Number.isNaN(t) ? null : dayOf(t);
}

// A comparison of a number or a date: `>3`, `<=@today`, `1..5`; null when the text is none.
function comparison(text, read) {
  const range = /^(.+)\.\.(.+)$/.exec(text);
  if (range) {
    const lo = range[1] === '*' ? -Infinity : read(range[1]);
    const hi = range[2] === '*' ? Infinity : read(range[2]);
    if (lo === null || hi === null) return null;
    return (x) => x >= lo && x <= hi;
  }
  const m = /^(>=|<=|>|<)(.+)$/.exec(text);
  if (m) {
    const v = read(m[2]);
    if (v === null) return null;
    return { '>': (x) => x > v, '<': (x) => x < v, '>=': (x) => x >= v, '<=': (x) => x <= v }[m[1]];
  }
  const v = read(text);
  return v === null ? null : (x) => x === v;
}

// The iteration of `field` that `@current`, `@previous` or `@next` names at `now`, or by title.
function iterationMatches(field, iterationId, value, now) {
  const all = (field.configuration && field.configuration.all) || [];
  const held = all.find((it) => it.id === iterationId);
  if (!held) return false;
  const spell = lower(value);
  const index = all.findIndex((it) => it.start <= now && now < it.start + it.duration * DAY);
  const named = { '@current': index, '@previous': index - 1, '@next': index + 1 }[spell];
  if (named !== undefined) return index >= 0 && all[named] !== undefined && all[named].id === held.id;
  const cmp = /^(>=|<=|>|<)(@current|@previous|@next)$/.exec(spell);
  if (cmp && index >= 0) {
    const at = index + { '@current': 0, '@previous': -1, '@next': 1 }[cmp[2]];
    const mine = all.indexOf(held);
    return { '>': mine > at, '<': mine < at, '>=': mine >= at, '<=': mine <= at }[cmp[1]];
  }
  return lower(held.title) === spell;
}

// What the item's content holds for a built-in key, as texts; undefined when the key is no
// built-in one.
function builtIn(item, key) {
  const c = item.content;
  const login = (l) => (typeof l === 'string' ? l : l.login);
  switch (key) {
    case 'assignee': case 'assignees': return (c.assignees || []).map(login);
    case 'label': case 'labels': return (c.labels || []).map((l) => l.name);
    case 'repo': case 'repository': return c.repo ? [c.repo.nameWithOwner, c.repo.name] : [];
    case 'milestone': return c.milestone ? [c.milestone.title] : [];
    case 'title': return [c.title];
    case 'author': return c.author ? [login(c.author)] : [];
    case 'reviewers': case 'reviewer': return (c.reviewRequests || []).map((r) => (r.kind === 'Team' ? r.team.slug : r.login));
    case 'type': return c.issueType ? [c.issueType.name] : [];
    default: return undefined;
  }
}

// Whether the item is what an `is:` value says.
function isState(item, value) {
  const c = item.content;
  switch (lower(value)) {
    case 'open': return c.state === 'OPEN';
    case 'closed': return c.state === 'CLOSED' || c.state === 'MERGED';
    case 'merged': return c.state === 'MERGED';
    case 'draft': return item.type === 'DRAFT_ISSUE' || c.__typename === 'DraftIssue' || c.isDraft === true;
    case 'issue': return item.type === 'ISSUE';
    case 'pr': case 'pull_request': case 'pullrequest': return item.type === 'PULL_REQUEST';
    case 'archived': return !!item.isArchived;
    default: return false;
  }
}

function fieldNamed(board, key) {
  return board.fields.find((f) => lower(f.name) === key || lower(f.name).replace(/\s+/g, '-') === key) || null;
}

// Whether one value of a `key:` term holds for the item; `field` is the board's field by that name.
function valueMatches(item, key, field, value, now, ctx) {
  const me = ctx && ctx.viewer ? ctx.viewer : null;
  const wanted = value === '@me' && me ? me : value;
  const texts = builtIn(item, key);
  if (texts !== undefined && !(field && ['SINGLE_SELECT', 'ITERATION', 'NUMBER', 'DATE', 'TEXT'].includes(field.dataType)))
    return texts.some((t) => lower(t) === lower(wanted));
  if (!field) return false;
  const v = item.values.get(field.id);
  if (!v) return false;
  switch (field.dataType) {
    case 'SINGLE_SELECT': {
      const option = field.options.find((o) => o.id === v.optionId);
      return !!option && lower(option.name) === lower(value);
    }
    case 'ITERATION': return iterationMatches(field, v.iterationId, value, now);
    case 'NUMBER': {
      const test = comparison(value, (t) => (Number.isNaN(Number(t)) ? null : Number(t)));
      return !!test && test(v.number);
    }
    case 'DATE': {
      const test = comparison(value, (t) => dateValue(t, now));
      return !!test && test(dayOf(Date.parse(v.date)));
    }
    case 'TEXT': return lower(v.text).includes(lower(value));
    default: return false;
  }
}

// Whether the item holds anything for the key: a built-in one's list, or the field's value.
function hasValue(item, key, board) {
  const field = fieldNamed(board, key);
  if (field && item.values.has(field.id)) return true;
  const texts = builtIn(item, key);
  return texts !== undefined && texts.length > 0;
}

function termHolds(item, term, board, now, ctx) {
  if (term.word !== undefined) {
    const title = lower(item.content.title || '');
    return title.includes(term.word);
  }
  const { key, values } = term;
  if (key === 'no') return values.every((v) => !hasValue(item, lower(v), board));
  if (key === 'has') return values.every((v) => hasValue(item, lower(v), board));
  if (key === 'is') return values.some((v) => isState(item, v));
  const field = fieldNamed(board, key);
  if (!field && builtIn(item, key) === undefined) return false;
  return values.some((v) => valueMatches(item, key, field, v, now, ctx));
}

// The items of `board` that the filter text lets through, in their order. An empty text lets
// every item through. `now` is in milliseconds; `ctx.viewer` is the login `@me` stands for.
function filterItems(board, items, text, now, ctx = {}) {
  const parsed = parse(text);
  if (!parsed.length) return items;
  return items.filter((item) =>
    parsed.every((term) => {
      const holds = termHolds(item, term, board, now, ctx);
      return term.negated ? !holds : holds;
    }));
}

module.exports = { filterItems, parse, terms };
