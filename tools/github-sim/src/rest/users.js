'use strict';
// GET /user: the signed-in user in GitHub's REST shape.

const { iso } = require('../time');
const shapes = require('./shapes');

function userJson(ctx, user) {
  const repos = user.repos || [];
  return Object.assign(shapes.simpleUser(ctx, user), {
    user_view_type: 'private',
    name: user.name,
    company: user.company,
    blog: '',
    location: user.location,
    email: user.email,
    hireable: null,
    bio: user.bio,
    twitter_username: null,
    notification_email: user.email,
    public_repos: repos.filter((r) => !r.isPrivate).length,
    public_gists: 0,
    followers: 0,
    following: 0,
    created_at: iso(user.createdAt),
    updated_at: iso(user.updatedAt),
    private_gists: 0,
    total_private_repos: repos.filter((r) => r.isPrivate).length,
    owned_private_repos: repos.filter((r) => r.isPrivate).length,
    disk_usage: 1024,
    collaborators: 0,
    two_factor_authentication: true,
    plan: { name: 'pro', space: 976562499, collaborators: 0, private_repos: 9999 },
  });
}

module.exports = {
  routes: [
    { method: 'GET', path: /^\/user$/, handler: (ctx) => ({ status: 200, body: userJson(ctx, ctx.user) }) },
  ],
  userJson,
};
