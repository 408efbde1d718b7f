'use strict';
// POST /orgs/:org/repos and POST /user/repos: a new repository for an organisation or for the
// token's user. 201 with GitHub's repository shape; 422 "Repository creation failed." for a name
// already taken; with `auto_init` a `main` branch holding README.md, which `createCommitOnBranch`
// builds on. A `refuse` fault naming "createRepository" answers 403 and makes nothing.

const { harnessRepository } = require('../world/harness');
const shapes = require('./shapes');

const DOCS = 'https://docs.github.com/rest/repos/repos#create-an-organization-repository';

function failure(status, message, errors) {
  const body = { message, documentation_url: DOCS, status: String(status) };
  if (errors) body.errors = errors;
  return { status, body };
}

function parse(ctx) {
  try {
    const body = JSON.parse(ctx.body && ctx.body.length ? ctx.body.toString('utf8') : '{}');
    return body && typeof body === 'object' && !Array.isArray(body) ? body : null;
  } catch {
    return null;
  }
}

function create(ctx, owner) {
  const refused = (ctx.faults || []).find((r) => r.kind === 'refuse' && (r.field === null || r.field === 'createRepository'));
  if (refused) return failure(403, refused.message || 'Resource not accessible by integration');
  const body = parse(ctx);
  if (!body) return failure(400, 'Problems parsing JSON');
  const name = typeof body.name === 'string' ? body.name : '';
  if (!/^[A-Za-z0-9._-]+$/.test(name) || name === '.' || name === '..') {
    return failure(422, 'Repository creation failed.', [{ resource: 'Repository', code: 'custom', field: 'name', message: 'name is invalid' }]);
  }
  if (ctx.world.repository(owner.login, name)) {
    return failure(422, 'Repository creation failed.', [{ resource: 'Repository', code: 'custom', field: 'name', message: 'name already exists on this account' }]);
  }
  const at = Math.floor(ctx.world.now / 1000) * 1000;
  const files = body.auto_init ? { 'README.md': `# ${name}\n` + (body.description ? `\n${body.description}\n` : '') } : null;
  const repo = harnessRepository(ctx.world, owner, name, files, at, { description: body.description || null, isPrivate: body.private !== false, message: 'Initial commit' });
  return { status: 201, body: shapes.repository(ctx, repo, { full: true }) };
}

function forOrg(ctx) {
  const owner = ctx.world.organization(decodeURIComponent(ctx.params[0]));
  if (!owner) return failure(404, 'Not Found');
  if (!owner.members.some((m) => m.login === ctx.viewerLogin)) return failure(403, 'You need admin access to the organization before adding a repository to it.');
  return create(ctx, owner);
}

function forUser(ctx) {
  if (!ctx.user) return failure(401, 'Requires authentication');
  return create(ctx, ctx.user);
}

module.exports = {
  routes: [
    { method: 'POST', path: /^\/orgs\/([^/]+)\/repos$/, handler: forOrg, operation: 'createRepository' },
    { method: 'POST', path: /^\/user\/repos$/, handler: forUser, operation: 'createRepository' },
  ],
};
