'use strict';
// The HTTP server: GraphQL, REST, the device flow, avatars, and the /_sim control endpoints.
// It listens on 127.0.0.1 only.

const { homeZone } = require('./world/homeZones');

const http = require('http');
const crypto = require('crypto');
const { buildWorld } = require('./world');
const { parse } = require('graphql');
const { handleGraphQL, validateDocument } = require('./graphql/handler');
const rest = require('./rest');
const { TokenStore, Budget, scopesHeader } = require('./tokens');
const { applyBoardsRequest } = require('./world/extraBoards');
const { Faults, spoilJson, spoilReply } = require('./faults');
const { DeviceFlow } = require('./device');
const { RequestLog } = require('./log');
const { avatarPng } = require('./avatar');
const { iso } = require('./time');
const holidays = require('./holidays');

const MAX_BODY = 10 * 1024 * 1024;
const REST_DOCS = 'https://docs.github.com/rest';

function readBody(req) {
  return new Promise((resolve, reject) => {
    const chunks = [];
    let size = 0;
    req.on('data', (c) => {
      size += c.length;
      if (size > MAX_BODY) {
        reject(new Error('body too large'));
        req.destroy();
      } else chunks.push(c);
    });
    req.on('end', () => resolve(Buffer.concat(chunks).toString('utf8')));
    req.on('error', reject);
  });
}

function parseForm(text) {
  const out = {};
  for (const [k, v] of new URLSearchParams(text)) out[k] = v;
  return out;
}

function parseJson(text) {
  if (!text.trim()) return {};
  return JSON.parse(text);
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

function bearer(req) {
  const h = req.headers.authorization;
  if (!h) return null;
  const m = /^(?:bearer|token)\s+(\S+)\s*$/i.exec(h);
  return m ? m[1] : '';
}

const STATUS_MESSAGES = {
  404: 'Not Found',
  410: 'Gone',
  451: 'Unavailable For Legal Reasons',
  500: 'Server Error',
  502: 'Server Error',
  503: 'Service Unavailable',
  504: "We couldn't respond to your request in time. Sorry about that. Please try resubmitting your request and contact us if the problem persists.",
};

class Simulator {
  constructor(options = {}) {
    this.options = Object.assign({ seed: 1, preset: 'demo', now: null, log: null, host: '127.0.0.1' }, options);
    this.tokens = new TokenStore(options.hourBudget ? { limit: options.hourBudget } : {});
    this.faults = new Faults();
    this.device = new DeviceFlow(options.device || {}, this.tokens);
    this.log = new RequestLog(this.options.log);
    // Requests without a token share one small budget, as GitHub gives them per address.
    this.anonymous = { rest: new Budget(60, Date.now) };
    for (const f of options.faults || []) this.faults.add(f);
    for (const t of options.tokens || []) this.tokens.issue({ token: t });
    this.world = null;
    this.server = null;
    this.port = null;
  }

  build() {
    const now = this.options.now !== null && this.options.now !== undefined ? this.options.now : Date.now();
    this.world = buildWorld({ seed: this.options.seed, preset: this.options.preset, now, teamDates: Boolean(this.options.teamDates), harnessLibrary: Boolean(this.options.harnessLibrary),
      boardChecks: Boolean(this.options.boardChecks), committedDates: Boolean(this.options.committedDates) });
    for (const record of this.tokens.byToken.values()) if (record.login === undefined) record.login = this.world.viewerLogin;
    return this.world;
  }

  listen(port = 0) {
    if (!this.world) this.build();
    // Building the schemas takes a second or two; do it before anyone waits on a request.
    validateDocument(parse('query { viewer { login } }'));
    this.server = http.createServer((req, res) => {
      this.handle(req, res).catch((err) => {
        if (!res.headersSent) {
          res.writeHead(500, { 'Content-Type': 'application/json; charset=utf-8' });
          res.end(JSON.stringify({ message: `Simulator error: ${err.message}` }));
        }
        process.stderr.write(`github-sim: ${err.stack || err}\n`);
      });
    });
    this.server.keepAliveTimeout = 5000;
    return new Promise((resolve, reject) => {
      this.server.once('error', reject);
      this.server.listen(port, this.options.host, () => {
        this.port = this.server.address().port;
        resolve(this.port);
      });
    });
  }

  close() {
    return new Promise((resolve) => {
      if (!this.server) return resolve();
      this.server.close(() => resolve());
      if (this.server.closeAllConnections) this.server.closeAllConnections();
    });
  }

  web() {
    return `http://${this.options.host}:${this.port}`;
  }

  send(res, status, body, headers = {}) {
    const isBuffer = Buffer.isBuffer(body);
    const text = isBuffer || typeof body === 'string' ? body : JSON.stringify(body);
    const h = Object.assign({ 'Content-Type': 'application/json; charset=utf-8', 'Content-Length': Buffer.byteLength(text) }, headers);
    res.writeHead(status, h);
    res.end(text);
  }

  rateHeaders(budget, resource) {
    const remaining = budget.remaining();
    return {
      'X-RateLimit-Limit': String(budget.limit),
      'X-RateLimit-Remaining': String(remaining),
      'X-RateLimit-Reset': String(Math.floor(budget.resetAt / 1000)),
      'X-RateLimit-Used': String(budget.used),
      'X-RateLimit-Resource': resource,
    };
  }

  async handle(req, res) {
    const started = Date.now();
    const url = new URL(req.url, 'http://127.0.0.1');
    let path = url.pathname.replace(/\/+$/, '') || '/';
    const raw = await readBody(req);

    if (path.startsWith('/_sim/')) return this.control(req, res, path, raw);
    if (path.startsWith(`${holidays.PREFIX}/`)) return this.holidays(req, res, url, path, started);
    if (req.method === 'GET' && path.startsWith('/avatars/')) {
      const size = Math.min(460, Math.max(8, Number(url.searchParams.get('s')) || 64));
      return this.send(res, 200, avatarPng(path, size), { 'Content-Type': 'image/png', 'Cache-Control': 'max-age=300' });
    }

    // GitHub's web host answers "/<login>.png" for any user or organisation with a redirect to
    // their avatar ("?size=" picks its size); an unknown login is a 404.
    const loginPicture = req.method === 'GET' && /^\/[A-Za-z0-9][A-Za-z0-9-]*(\[bot\])?\.png$/.exec(path);
    if (loginPicture) return this.loginAvatar(res, url, path);

    // An Enterprise server serves the same API under /api/graphql and /api/v3.
    let kind = 'rest';
    if (path === '/graphql' || path === '/api/graphql') kind = 'graphql';
    else if (path.startsWith('/login/')) kind = 'web';
    else if (path.startsWith('/api/v3/') || path === '/api/v3') path = path.slice('/api/v3'.length) || '/';

    const token = kind === 'web' ? null : bearer(req);
    const record = token ? this.tokens.lookup(token) : null;
    // `at` in milliseconds, so that a log can be cut at moments closer together than a second.
    const entry = { time: iso(Date.now()), at: started, method: req.method, path: url.pathname, status: 0 };
    if (url.search) entry.params = Object.fromEntries(url.searchParams);
    if (record) entry.token = record.ref;

    // A fault may be aimed at GraphQL requests whose body (document and variables) contains a
    // given text (`match`).
    const documentText = kind === 'graphql' ? raw : null;
    const routed = kind === 'rest' ? rest.match(req.method, path) : null;
    const hits = this.faults.take(path, token, kind !== 'web', documentText, routed && routed.route ? routed.route.operation || null : null);
    if (hits.length) entry.faults = hits.map((h) => (h.kind === 'status' ? String(h.status) : h.kind === 'reply' ? `reply:${h.reply}` : h.kind));
    const delay = hits.filter((h) => h.kind === 'delay').reduce((s, h) => s + (h.delayMs || 0), 0);
    if (delay > 0) await sleep(delay);
    const finish = (status, body, headers) => {
      // Answers of the API may be spoiled on their way out: names rewritten, a field forbidden,
      // or the whole reply replaced by a broken one.
      if (kind !== 'web') body = spoilJson(hits, kind, body);
      const replyFault = hits.find((h) => h.kind === 'reply');
      if (replyFault) {
        const text = Buffer.isBuffer(body) || typeof body === 'string' ? body.toString() : JSON.stringify(body);
        [status, body, headers] = spoilReply(replyFault, status, text, headers || {});
      }
      entry.status = status;
      entry.ms = Date.now() - started;
      this.log.write(entry);
      this.send(res, status, body, headers);
    };

    if (kind === 'web') return this.web_(req, res, path, raw, entry, finish, hits);

    const budget = record ? (kind === 'graphql' ? record.graphql : record.rest) : this.anonymous.rest;
    const headers = Object.assign(this.rateHeaders(budget, kind === 'graphql' ? 'graphql' : 'core'), {
      'X-GitHub-Media-Type': 'github.v3; format=json',
      'X-GitHub-Request-Id': crypto.randomBytes(8).toString('hex').toUpperCase(),
    });
    if (kind === 'rest') headers['X-GitHub-Api-Version-Selected'] = '2022-11-28';
    if (record) {
      headers['X-OAuth-Scopes'] = scopesHeader(record);
      headers['X-Accepted-OAuth-Scopes'] = '';
    }
    if (kind === 'graphql') {
      let body = null;
      try {
        body = raw.trim() ? JSON.parse(raw) : null;
      } catch {
        body = null;
      }
      if (body && typeof body.query === 'string') {
        entry.document = body.query;
        entry.variables = body.variables === undefined ? null : body.variables;
        if (body.operationName) entry.operationName = body.operationName;
      }
    }

    const statusFault = hits.find((h) => h.kind === 'status');
    if (statusFault) return finish(...this.faultReply(statusFault, kind, record, headers));

    const docs = kind === 'graphql' ? 'https://docs.github.com/graphql' : REST_DOCS;
    if (token === null) {
      if (kind === 'graphql') return finish(401, { message: 'This endpoint requires you to be authenticated.', documentation_url: 'https://docs.github.com/graphql/guides/forming-calls-with-graphql#authenticating-with-graphql', status: '401' }, headers);
    } else if (!record || !record.login) {
      return finish(401, { message: 'Bad credentials', documentation_url: docs, status: '401' }, headers);
    }
    const user = record ? this.world.user(record.login) : null;
    const ctx = {
      world: this.world, token: record, user, viewerLogin: record ? record.login : null,
      web: this.web(), api: `${this.web()}${url.pathname.startsWith('/api/') ? '/api/v3' : ''}/`,
      faults: hits,
    };

    if (kind === 'graphql') {
      if (req.method !== 'POST') return finish(404, { message: 'Not Found', documentation_url: docs, status: '404' }, headers);
      let body;
      try {
        body = parseJson(raw);
      } catch {
        return finish(400, { message: 'Problems parsing JSON', documentation_url: docs, status: '400' }, headers);
      }
      const fault = hits.find((h) => h.kind === 'partial' || h.kind === 'errors');
      const out = await handleGraphQL(body, ctx, this.tokens, fault);
      if (out.cost !== null) entry.cost = out.cost;
      entry.spent = out.spent;
      Object.assign(headers, this.rateHeaders(record.graphql, 'graphql'));
      return finish(out.status, out.body, headers);
    }

    // REST.
    const found = rest.match(req.method, path);
    if (!found) return finish(404, { message: 'Not Found', documentation_url: REST_DOCS, status: '404' }, headers);
    if (found.methodNotAllowed) return finish(404, { message: 'Not Found', documentation_url: REST_DOCS, status: '404' }, headers);
    if (!record) return finish(401, { message: 'Requires authentication', documentation_url: REST_DOCS, status: '401' }, headers);
    if (!found.route.free) {
      if (budget.remaining() <= 0) {
        return finish(403, { message: `API rate limit exceeded for user ID ${user.databaseId}. If you reach out to GitHub Support for help, please include the request ID ${headers['X-GitHub-Request-Id']}.`, documentation_url: 'https://docs.github.com/rest/overview/rate-limits-for-the-rest-api', status: '403' }, headers);
      }
      budget.charge(1);
      entry.spent = 1;
      Object.assign(headers, this.rateHeaders(budget, 'core'));
    }
    ctx.params = found.params;
    ctx.path = path;
    ctx.query = Object.fromEntries(url.searchParams);
    ctx.body = raw;
    const out = await found.route.handler(ctx);
    return finish(out.status, out.body, Object.assign(headers, out.headers || {}));
  }

  loginAvatar(res, url, path) {
    const login = decodeURIComponent(path.slice(1, -'.png'.length));
    const who = this.world.actor(login) || this.world.owner(login);
    if (!who) return this.send(res, 404, 'Not Found', { 'Content-Type': 'text/plain; charset=utf-8' });
    const kind = who.__typename === 'Organization' ? 'o' : 'u';
    const size = Number(url.searchParams.get('size') || url.searchParams.get('s'));
    const sized = size > 0 ? `&s=${Math.min(460, Math.max(8, Math.floor(size)))}` : '';
    return this.send(res, 302, '', { Location: `${this.web()}/avatars/${kind}/${who.databaseId || 0}?v=4${sized}`, 'Content-Type': 'text/html; charset=utf-8' });
  }

  // The public-holidays service: no token, its own faults (a rule with a path under /holidays).
  holidays(req, res, url, path, started) {
    const entry = { time: iso(Date.now()), method: req.method, path: url.pathname, status: 0 };
    const hits = this.faults.take(path, null, false, null);
    const statusFault = hits.find((h) => h.kind === 'status');
    const out = statusFault ? { status: statusFault.status, body: { message: 'Simulated failure' } } : holidays.answer(req.method, path);
    if (hits.length) entry.faults = hits.map((h) => (h.kind === 'status' ? String(h.status) : h.kind));
    entry.status = out.status;
    entry.ms = Date.now() - started;
    this.log.write(entry);
    return this.send(res, out.status, out.body);
  }

  faultReply(rule, kind, record, headers) {
    const h = Object.assign({}, headers);
    const docs = kind === 'graphql' ? 'https://docs.github.com/graphql' : REST_DOCS;
    if (rule.retryAfter !== null && rule.retryAfter !== undefined) h['Retry-After'] = String(rule.retryAfter);
    const userId = record && record.login && this.world.user(record.login) ? this.world.user(record.login).databaseId : 0;
    switch (rule.status) {
      case 401:
        return [401, { message: rule.message || 'Bad credentials', documentation_url: docs, status: '401' }, h];
      case 403:
        h['X-RateLimit-Remaining'] = '0';
        return [403, { message: rule.message || `API rate limit exceeded for user ID ${userId}.`, documentation_url: 'https://docs.github.com/rest/overview/rate-limits-for-the-rest-api', status: '403' }, h];
      case 429:
        return [429, { message: rule.message || 'You have exceeded a secondary rate limit. Please wait a few minutes before you try again.', documentation_url: 'https://docs.github.com/rest/overview/rate-limits-for-the-rest-api#about-secondary-rate-limits', status: '429' }, h];
      default:
        return [rule.status, { message: rule.message || STATUS_MESSAGES[rule.status] || 'Server Error', status: String(rule.status) }, h];
    }
  }

  // GitHub's web host: the device flow and its verification page.
  web_(req, res, path, raw, entry, finish, hits) {
    const statusFault = hits.find((h) => h.kind === 'status');
    if (statusFault) return finish(...this.faultReply(statusFault, 'web', null, {}));
    const wantsJson = /application\/json/i.test(req.headers.accept || '');
    const reply = (out) => {
      if (wantsJson) return finish(out.status, out.body);
      const text = new URLSearchParams(Object.entries(out.body).map(([k, v]) => [k, String(v)])).toString();
      return finish(out.status, text, { 'Content-Type': 'application/x-www-form-urlencoded; charset=utf-8' });
    };
    if (req.method === 'POST' && path === '/login/device/code') {
      const form = parseForm(raw);
      entry.form = { client_id: form.client_id, scope: form.scope };
      return reply(this.device.requestCode(form, this.web()));
    }
    if (req.method === 'POST' && path === '/login/oauth/access_token') {
      const form = parseForm(raw);
      entry.form = { client_id: form.client_id, grant_type: form.grant_type };
      return reply(this.device.poll(form, this.world.viewerLogin));
    }
    if (path === '/login/device') {
      let note = '';
      if (req.method === 'POST') {
        const form = parseForm(raw);
        const ok = this.device.decide((form.user_code || '').trim().toUpperCase(), form.action === 'deny' ? 'deny' : 'approve');
        note = ok ? `<p>Done: this device was ${form.action === 'deny' ? 'denied' : 'authorised'}.</p>` : '<p>That code is not known.</p>';
      }
      const html = `<!doctype html><html><head><meta charset="utf-8"><title>Device activation</title></head><body style="font-family:sans-serif;max-width:32em;margin:4em auto">
<h1>Device activation</h1><p>Simulated GitHub: enter the code shown by the application.</p>${note}
<form method="post"><input name="user_code" placeholder="XXXX-XXXX" autofocus> <button name="action" value="approve">Authorise</button> <button name="action" value="deny">Deny</button></form></body></html>`;
      return finish(200, html, { 'Content-Type': 'text/html; charset=utf-8' });
    }
    return finish(404, { error: 'Not Found' });
  }

  // /_sim/*: switches for tests, never logged and never faulted.
  control(req, res, path, raw) {
    let body;
    try {
      body = parseJson(raw);
    } catch {
      return this.send(res, 400, { message: 'body is not JSON' });
    }
    try {
      const ok = (json) => this.send(res, 200, json);
      if (path === '/_sim/info' && req.method === 'GET') {
        const w = this.world;
        return ok({
          preset: w.presetName, seed: w.seed, now: iso(w.now), viewer: w.viewerLogin, organizations: [...w.orgs.keys()],
          repositories: w.repos.size, issues: w.issues.length, pullRequests: w.pulls.length, runs: w.runs.length,
          // The first organisation's members and each one's home zone, whose clock their commits carry.
          members: (() => { const o = [...w.orgs.values()][0]; return o ? o.members.map((m) => ({ login: m.login, zone: homeZone(m.login) })) : []; })(),
          web: this.web(), api: `${this.web()}/`, graphql: `${this.web()}/graphql`,
          sessionPull: w.sessionPull ? { repo: w.sessionPull.repo.nameWithOwner, number: w.sessionPull.number, headRefName: w.sessionPull.headRefName, url: `${this.web()}/${w.sessionPull.repo.nameWithOwner}/pull/${w.sessionPull.number}`,
            issue: w.sessionIssue ? { id: w.sessionIssue.id, number: w.sessionIssue.number, title: w.sessionIssue.title, url: `${this.web()}/${w.sessionIssue.repo.nameWithOwner}/issues/${w.sessionIssue.number}` } : null } : null,
          // The pull requests asking the viewer for a review whose changed files the demo sets.
          reviewPulls: (w.reviewPulls || []).map((p) => ({ id: p.id, repo: p.repo.nameWithOwner, number: p.number, title: p.title, author: p.author,
            files: p.files.length, url: `${this.web()}/${p.repo.nameWithOwner}/pull/${p.number}` })),
        });
      }
      if (path === '/_sim/reset' && req.method === 'POST') {
        if (body.seed !== undefined) this.options.seed = Number(body.seed);
        if (body.preset !== undefined) this.options.preset = body.preset;
        if (body.now !== undefined) this.options.now = Date.parse(body.now);
        this.build();
        this.faults.clear();
        this.device.reset();
        this.tokens.resetBudgets();
        this.log.clear();
        return ok({ reset: true, preset: this.world.presetName, seed: this.world.seed, now: iso(this.world.now) });
      }
      if (path === '/_sim/faults') {
        if (req.method === 'GET') return ok({ faults: this.faults.list() });
        if (req.method === 'DELETE' || body.clear) {
          this.faults.clear(body.token);
          if (!body.token) this.tokens.globalRemaining = null;
          return ok({ faults: this.faults.list() });
        }
        if (req.method === 'POST') {
          const asks = Array.isArray(body.faults) ? body.faults : [body];
          for (const asked of asks) {
            if (asked.remaining !== undefined) {
              const record = asked.token ? this.tokens.lookup(asked.token) : null;
              if (asked.token && !record) throw new Error('unknown token');
              if (asked.resource !== undefined && asked.resource !== 'rest' && asked.resource !== 'graphql') throw new Error('resource is "rest" or "graphql"');
              this.tokens.setRemaining(Number(asked.remaining), record, asked.resource);
              const rest = Object.assign({}, asked);
              delete rest.remaining;
              delete rest.token;
              delete rest.resource;
              if (!Object.keys(rest).length) continue;
            }
            this.faults.add(asked);
          }
          return ok({ faults: this.faults.list() });
        }
      }
      if (path === '/_sim/device' && req.method === 'POST') {
        if (body.userCode) return ok({ decided: this.device.decide(body.userCode, body.action === 'deny' ? 'deny' : 'approve') });
        this.device.configure(body);
        return ok({ device: this.device.settings });
      }
      if (path === '/_sim/token' && req.method === 'POST') {
        const login = body.login || this.world.viewerLogin;
        if (!this.world.user(login)) throw new Error(`no user "${login}"`);
        const scopes = Array.isArray(body.scopes) ? body.scopes : typeof body.scopes === 'string' ? body.scopes.split(/[\s,]+/).filter(Boolean) : undefined;
        const record = this.tokens.issue({ login, scopes });
        return ok({ token: record.token, login, scopes: record.scopes });
      }
      if (path === '/_sim/boards' && req.method === 'POST') return ok(applyBoardsRequest(this.world, body));
      if (path === '/_sim/log' && req.method === 'GET') return ok({ entries: this.log.recent });
      if (path === '/_sim/log' && req.method === 'DELETE') {
        this.log.clear();
        return ok({ entries: [] });
      }
      return this.send(res, 404, { message: `no control endpoint ${req.method} ${path}` });
    } catch (err) {
      return this.send(res, 400, { message: err.message });
    }
  }
}

module.exports = { Simulator };
