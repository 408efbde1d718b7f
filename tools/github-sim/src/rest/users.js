'use strict';
// GET /user: the signed-in user in GitHub's REST shape.

const { iso } = require('../time');

function userJson(ctx, user) {
  const api = ctx.api.replace(/\/$/, '');
  const login = user.login;
  const repos = user.repos || [];
  return {
    login,
    id: user.databaseId,
    node_id: user.id,
    avatar_url: `${ctx.web}/avatars/u/${user.databaseId}?v=4`,
    gravatar_id: '',
    url: `${api}/users/${login}`,
    html_url: `${ctx.web}/${login}`,
    followers_url: `${api}/users/${login}/followers`,
    following_url: `${api}/users/${login}/following{/other_user}`,
    gists_url: `${api}/users/${login}/gists{/gist_id}`,
    starred_url: `${api}/users/${login}/starred{/owner}{/repo}`,
    subscriptions_url: `${api}/users/${login}/subscriptions`,
    organizations_url: `${api}/users/${login}/orgs`,
    repos_url: `${api}/users/${login}/repos`,
    events_url: `${api}/users/${login}/events{/privacy}`,
    received_events_url: `${api}/users/${login}/received_events`,
    type: 'User',
    user_view_type: 'private',
    site_admin: false,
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
  };
}

module.exports = {
  routes: [
    { method: 'GET', path: /^\/user$/, handler: (ctx) => ({ status: 200, body: userJson(ctx, ctx.user) }) },
  ],
  userJson,
};
