'use strict';
// Tokens the simulator has issued, who they belong to, their scopes, and their GraphQL and
// REST budgets. A budget is a window of an hour from its first use, as on GitHub.

const crypto = require('crypto');
const { HOUR } = require('./time');

const LIMIT = 5000;

class Budget {
  constructor(limit, clock) {
    this.limit = limit;
    this.clock = clock;
    this.used = 0;
    this.resetAt = Math.ceil((clock() + HOUR) / 1000) * 1000;
  }
  roll() {
    const now = this.clock();
    if (now >= this.resetAt) {
      this.used = 0;
      this.resetAt = Math.ceil((now + HOUR) / 1000) * 1000;
    }
  }
  remaining() {
    this.roll();
    return Math.max(0, this.limit - this.used);
  }
  charge(points) {
    this.roll();
    this.used += points;
  }
  // Leaves exactly `left` points in the window.
  setRemaining(left) {
    this.roll();
    this.used = Math.max(0, this.limit - left);
  }
}

class TokenStore {
  // `limit` is each token's hour: GitHub's 5,000, unless a long scripted run asks for more.
  constructor({ clock = Date.now, defaultScopes = ['read:user', 'read:org', 'repo', 'project'], limit = LIMIT } = {}) {
    this.clock = clock;
    this.limit = limit;
    this.defaultScopes = defaultScopes;
    this.byToken = new Map();
    this.count = 0;
    // Applied to tokens issued later too, when a low budget is asked for all tokens.
    this.globalRemaining = null;
  }

  issue({ login, scopes, token } = {}) {
    this.count += 1;
    const value = token || `gho_${crypto.randomBytes(27).toString('base64url').replace(/[-_]/g, 'x').slice(0, 36)}`;
    const record = {
      token: value, ref: `t${this.count}`, login, scopes: scopes || this.defaultScopes.slice(),
      graphql: new Budget(this.limit, this.clock), rest: new Budget(this.limit, this.clock),
    };
    if (this.globalRemaining !== null) {
      record.graphql.setRemaining(this.globalRemaining);
      record.rest.setRemaining(this.globalRemaining);
    }
    this.byToken.set(value, record);
    return record;
  }

  lookup(token) {
    return (token && this.byToken.get(token)) || null;
  }

  graphqlBudget(record) {
    return record.graphql;
  }

  restBudget(record) {
    return record.rest;
  }

  // `resource` ("graphql" or "rest") aims the budget at one API alone; none sets both.
  setRemaining(left, record, resource) {
    const targets = record ? [record] : [...this.byToken.values()];
    if (!record && !resource) this.globalRemaining = left;
    for (const r of targets) {
      if (resource !== 'rest') r.graphql.setRemaining(left);
      if (resource !== 'graphql') r.rest.setRemaining(left);
    }
  }

  // A fresh window for every token; the tokens themselves stay valid.
  resetBudgets() {
    this.globalRemaining = null;
    for (const r of this.byToken.values()) {
      r.graphql = new Budget(this.limit, this.clock);
      r.rest = new Budget(this.limit, this.clock);
    }
  }
}

// The scopes as GitHub lists them in X-OAuth-Scopes.
function scopesHeader(record) {
  return record.scopes.join(', ');
}

module.exports = { TokenStore, Budget, scopesHeader, LIMIT };
