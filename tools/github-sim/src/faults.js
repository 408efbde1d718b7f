'use strict';
// Failures on demand. A rule matches the requests of one token (or every token), under a
// path prefix (the API by default), optionally only GraphQL requests whose body contains `match` (a text, or a list of texts that
// must all be there), for its
// next `count` requests or until cleared.

const KINDS = ['status', 'delay', 'partial', 'errors', 'reply', 'forbidden', 'rename', 'refuse'];
// What a `reply` fault sends instead of the answer it spoils.
const REPLIES = ['truncated', 'html', 'invalidUtf8', 'dataNull'];

let nextId = 1;

// Turns a control body or flag (`status=503,count=2`) into a rule.
function normalise(input) {
  const given = Object.assign({}, input);
  let kind = given.kind;
  if (!kind) {
    // Before `status`: an HTML page takes a status of its own.
    if (given.reply !== undefined) kind = 'reply';
    else if (given.forbidden !== undefined) kind = 'forbidden';
    else if (given.rename !== undefined) kind = 'rename';
    else if (given.refuse !== undefined) kind = 'refuse';
    else if (given.status !== undefined) kind = 'status';
    else if (given.delayMs !== undefined || given.delay !== undefined) kind = 'delay';
    else if (given.partial) kind = 'partial';
    else if (given.graphqlErrors || given.errors) kind = 'errors';
  }
  if (!KINDS.includes(kind)) throw new Error(`unknown fault: ${JSON.stringify(input)}`);
  const rule = { id: nextId++, kind, token: given.token || null, path: given.path || null, match: given.match || null, message: given.message || null };
  const num = (v) => (v === undefined || v === null ? null : Number(v));
  rule.count = num(given.count);
  // A delay and a rename last until cleared unless counted; every other fault spoils one request.
  if (rule.count === null && kind !== 'delay' && kind !== 'rename') rule.count = 1;
  if (kind === 'status') {
    rule.status = num(given.status);
    if (![401, 403, 404, 410, 429, 451, 500, 502, 503, 504].includes(rule.status)) throw new Error(`unsupported fault status ${given.status}`);
    rule.retryAfter = num(given.retryAfter);
    if (rule.status === 429 && rule.retryAfter === null) rule.retryAfter = 1;
  }
  if (kind === 'delay') rule.delayMs = num(given.delayMs !== undefined ? given.delayMs : given.delay);
  if (kind === 'reply') {
    rule.reply = given.reply;
    if (!REPLIES.includes(rule.reply)) throw new Error(`unknown fault reply ${given.reply}`);
    rule.status = num(given.status);
    if (rule.status === null) rule.status = 200;
    if (rule.status < 200 || rule.status > 599) throw new Error(`unsupported fault status ${given.status}`);
  }
  if (kind === 'forbidden') rule.field = typeof given.forbidden === 'string' ? given.forbidden : null;
  // A mutation (or, with none named, any) is refused by its resolver, which then changes nothing.
  if (kind === 'refuse') rule.field = typeof given.refuse === 'string' ? given.refuse : null;
  if (kind === 'rename') {
    const map = given.rename;
    if (!map || typeof map !== 'object' || Array.isArray(map) || !Object.values(map).every((v) => typeof v === 'string')) {
      throw new Error('rename takes an object of texts: {"old": "new"}');
    }
    rule.rename = Object.assign({}, map);
    rule.keys = given.keys ? [].concat(given.keys) : null;
  }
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

function names(document, field) {
  return !!document && new RegExp(`\\b${field.replace(/[^A-Za-z0-9_]/g, '')}\\b`).test(document);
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
  // A refusal that names its mutation waits for a request that makes it (a GraphQL document that
  // names the field, or a REST route of that operation), so a read before the write does not use
  // it up and let the write through.
  take(path, token, isApi, document = null, operation = null) {
    const hit = [];
    for (const rule of this.rules) {
      if (rule.token && rule.token !== token) continue;
      if (rule.path ? !path.startsWith(rule.path) : !isApi) continue;
      if (rule.match && !(document && [].concat(rule.match).every((text) => document.includes(text)))) continue;
      if (rule.kind === 'refuse' && rule.field && !names(document, rule.field) && operation !== rule.field) continue;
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

const SAML_MESSAGE = 'Resource protected by organization SAML enforcement. You must grant your Personal Access token access to this organization.';

// Every string value of `value` that the rule renames (only under the rule's keys, when it names
// some), in place.
function renameIn(value, rule, key = null) {
  if (Array.isArray(value)) {
    value.forEach((item, i) => {
      if (typeof item === 'string') {
        if ((!rule.keys || rule.keys.includes(key)) && Object.prototype.hasOwnProperty.call(rule.rename, item)) value[i] = rule.rename[item];
      } else renameIn(item, rule, key);
    });
    return;
  }
  if (!value || typeof value !== 'object') return;
  for (const [k, v] of Object.entries(value)) {
    if (typeof v === 'string') {
      if ((!rule.keys || rule.keys.includes(k)) && Object.prototype.hasOwnProperty.call(rule.rename, v)) value[k] = rule.rename[v];
    } else renameIn(v, rule, k);
  }
}

// What `forbidden` and `rename` faults make of a JSON answer before it is sent. A forbidden
// field goes null beside a FORBIDDEN error whose path names it, as GitHub answers for an
// organisation behind SAML the token was not granted; the first field of the data when the rule
// names none.
function spoilJson(hits, kind, body) {
  if (!body || typeof body !== 'object') return body;
  for (const rule of hits) {
    if (rule.kind === 'rename') renameIn(body, rule);
    if (rule.kind === 'forbidden' && kind === 'graphql' && body.data && typeof body.data === 'object') {
      const field = rule.field || Object.keys(body.data).find((k) => k !== 'rateLimit');
      if (!field) continue;
      body.data[field] = null;
      body.errors = (body.errors || []).concat([{ type: 'FORBIDDEN', path: [field], extensions: { saml_failure: true }, locations: [], message: rule.message || SAML_MESSAGE }]);
    }
  }
  return body;
}

const HTML_PAGE = '<!DOCTYPE html>\n<html lang="en"><head><meta charset="utf-8"><title>Unicorn! &middot; GitHub</title></head>'
  + '<body><div class="container"><h1>No server is currently available to service your request.</h1>'
  + '<p>Sorry about that. Please try refreshing and contact us if the problem persists.</p></div></body></html>\n';

// What a `reply` fault sends instead of `text` (the serialised answer): [status, body, headers].
function spoilReply(rule, status, text, headers) {
  const h = Object.assign({}, headers);
  switch (rule.reply) {
    case 'truncated':
      // The answer broken off halfway, as a dropped proxy connection leaves it.
      return [status, text.slice(0, Math.floor(text.length / 2)), h];
    case 'html':
      h['Content-Type'] = 'text/html; charset=utf-8';
      return [rule.status, HTML_PAGE, h];
    case 'invalidUtf8': {
      // Two bytes that are never UTF-8, inside the first text of the answer (or before it).
      const at = text.indexOf('":"');
      const cut = at < 0 ? 0 : at + 3;
      return [status, Buffer.concat([Buffer.from(text.slice(0, cut), 'utf8'), Buffer.from([0xff, 0xfe]), Buffer.from(text.slice(cut), 'utf8')]), h];
    }
    case 'dataNull':
      return [status, JSON.stringify({ data: null }), h];
    default:
      return [status, text, h];
  }
}

module.exports = { Faults, normalise, parseFlag, spoilJson, spoilReply };
