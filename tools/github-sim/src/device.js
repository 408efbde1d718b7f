'use strict';
// The OAuth device flow of GitHub's web host. A code is approved by itself after a number of
// polls (so a demo signs in unattended), or denied, or left to expire, as configured.

const crypto = require('crypto');

const GRANT_TYPE = 'urn:ietf:params:oauth:grant-type:device_code';
const DOCS = 'https://docs.github.com/developers/apps/authorizing-oauth-apps#error-codes-for-the-device-flow';

function defaults() {
  return {
    approveAfter: 1, // pending answers before the outcome
    outcome: 'approve', // approve | deny | expire
    slowDown: 0, // slow_down answers to give first
    interval: 1,
    expiresIn: 900,
    clientId: null, // when set, other client ids are refused
    login: null, // who signs in; the world's viewer by default
  };
}

class DeviceFlow {
  constructor(options, tokens, clock = Date.now) {
    this.base = Object.assign(defaults(), options || {});
    this.settings = Object.assign({}, this.base);
    this.tokens = tokens;
    this.clock = clock;
    this.codes = new Map();
  }

  configure(changes) {
    for (const key of Object.keys(changes)) {
      if (!(key in this.settings)) throw new Error(`unknown device-flow setting "${key}"`);
    }
    if (changes.outcome && !['approve', 'deny', 'expire'].includes(changes.outcome)) throw new Error(`unknown outcome "${changes.outcome}"`);
    Object.assign(this.settings, changes);
  }

  reset() {
    this.settings = Object.assign({}, this.base);
    this.codes.clear();
  }

  // A decision for one code by its user code, as the verification page makes it.
  decide(userCode, action) {
    for (const code of this.codes.values()) {
      if (code.userCode === userCode) {
        code.decision = action;
        return true;
      }
    }
    return false;
  }

  error(error, description, extra) {
    return Object.assign({ error, error_description: description, error_uri: DOCS }, extra || {});
  }

  requestCode(form, web) {
    const s = this.settings;
    if (!form.client_id || (s.clientId && form.client_id !== s.clientId)) {
      return { status: 200, body: this.error('incorrect_client_credentials', 'The client_id and/or client_secret passed are incorrect.') };
    }
    const deviceCode = crypto.randomBytes(20).toString('hex');
    const raw = crypto.randomBytes(4).toString('hex').toUpperCase().replace(/[01]/g, 'B');
    const userCode = `${raw.slice(0, 4)}-${raw.slice(4)}`;
    this.codes.set(deviceCode, {
      deviceCode, userCode, clientId: form.client_id, scope: form.scope || '', polls: 0, slowDowns: s.slowDown,
      interval: s.interval, expiresAt: this.clock() + s.expiresIn * 1000, approveAfter: s.approveAfter,
      outcome: s.outcome, decision: null, used: false,
    });
    return {
      status: 200,
      body: { device_code: deviceCode, user_code: userCode, verification_uri: `${web}/login/device`, expires_in: s.expiresIn, interval: s.interval },
    };
  }

  poll(form, viewerLogin) {
    if (form.grant_type !== GRANT_TYPE) {
      return { status: 200, body: this.error('unsupported_grant_type', 'The grant type is not supported.') };
    }
    const code = this.codes.get(form.device_code);
    if (!code || code.used) return { status: 200, body: this.error('incorrect_device_code', 'The device_code provided is not valid.') };
    if (form.client_id !== code.clientId) return { status: 200, body: this.error('incorrect_client_credentials', 'The client_id and/or client_secret passed are incorrect.') };
    if (this.clock() >= code.expiresAt) return { status: 200, body: this.error('expired_token', 'The device_code has expired.') };
    if (code.slowDowns > 0) {
      code.slowDowns -= 1;
      code.interval += 5;
      return { status: 200, body: this.error('slow_down', 'Too many requests have been made in the same timeframe.', { interval: code.interval }) };
    }
    code.polls += 1;
    const decision = code.decision || (code.polls > code.approveAfter ? code.outcome : null);
    if (!decision) return { status: 200, body: this.error('authorization_pending', 'The authorization request is still pending.') };
    if (decision === 'deny') {
      code.used = true;
      return { status: 200, body: this.error('access_denied', 'The authorization request was denied.') };
    }
    if (decision === 'expire') {
      code.expiresAt = this.clock();
      return { status: 200, body: this.error('expired_token', 'The device_code has expired.') };
    }
    code.used = true;
    const scopes = code.scope.split(/[\s,]+/).filter(Boolean);
    const record = this.tokens.issue({ login: this.settings.login || viewerLogin, scopes: scopes.length ? scopes : undefined });
    return { status: 200, body: { access_token: record.token, token_type: 'bearer', scope: record.scopes.join(',') } };
  }
}

module.exports = { DeviceFlow, GRANT_TYPE };
