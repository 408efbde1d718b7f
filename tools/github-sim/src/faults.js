'use strict';
// Failures on demand. A rule matches the requests of one token (or every token), under a
// path prefix (the API by default), optionally only GraphQL requests whose body contains `match` (a text, or a list of texts that
// must all be there), for its
// next `count` requests or until cleared.

const KINDS = ['status', 'delay', 'partial', 'errors'];

let nextId = 1;

// Turns a control body or flag (`status=503,count=2`) into a rule.
function normalise(input) {
  const given = Object.assign({}, input);
  let kind = given.kind;
  if (!kind) {
    if (given.status !== undefined) kind = 'status';
    else if (given.delayMs !== undefined || given.delay !== undefined) kind = 'delay';
    else if (given.partial) kind = 'partial';
    else if (given.graphqlErrors || given.errors) kind = 'errors';
  }
  if (!KINDS.includes(kind)) throw new Error(`unknown fault: ${JSON.stringify(input)}`);
  const rule = { id: nextId++, kind, token: given.token || null, path: given.path || null, match: given.match || null, message: given.message || null };
  const num = (v) => (v === undefined || v === null ? null : Number(v));
  rule.count = num(given.count);
  if (rule.count === null && kind !== 'delay') rule.count = 1;
  if (kind === 'status') {
    rule.status = num(given.status);
    if (![401, 403, 429, 500, 502, 503, 504].includes(rule.status)) throw new Error(`unsupported fault status ${given.status}`);
    rule.retryAfter = num(given.retryAfter);
    if (rule.status === 429 && rule.retryAfter === null) rule.retryAfter = 1;
  }
  if (kind === 'delay') rule.delayMs = num(given.delayMs !== undefined ? given.delayMs : given.delay);
  return rule;
}

// Parses "key=value,key=value" from a command-line flag.
function parseFlag(text) {
  const out = {};
  for (const part of text.split(',')) {
    const [k, ...rest] = part.split('=');
    const v = rest.join('=');
    out[k.trim()] = v === '' ? true : /^-?\d+$/.test(v) ? Number(v) : v === 'true' ? true : v === 'false' ? false : v;
  }
  return out;
}

class Faults {
  constructor() {
    this.rules = [];
  }
  add(given) {
    const rule = normalise(given);
    this.rules.push(rule);
    return rule;
  }
  clear(token) {
    this.rules = token ? this.rules.filter((r) => r.token !== token) : [];
  }
  // The rules that apply to this request, each used up by one.
  take(path, token, isApi, document = null) {
    const hit = [];
    for (const rule of this.rules) {
      if (rule.token && rule.token !== token) continue;
      if (rule.path ? !path.startsWith(rule.path) : !isApi) continue;
      if (rule.match && !(document && [].concat(rule.match).every((text) => document.includes(text)))) continue;
      hit.push(rule);
      if (rule.count !== null) rule.count -= 1;
    }
    this.rules = this.rules.filter((r) => r.count === null || r.count > 0);
    return hit;
  }
  list() {
    return this.rules.map((r) => Object.assign({}, r));
  }
}

module.exports = { Faults, normalise, parseFlag };
