'use strict';
// Users, bots, organisations and teams.

const { page, webUrl, avatarUrl, ordered } = require('./util');

const REPO_ORDER = {
  CREATED_AT: (r) => r.createdAt, UPDATED_AT: (r) => r.updatedAt, PUSHED_AT: (r) => r.pushedAt,
  NAME: (r) => r.name.toLowerCase(), STARGAZERS: () => 0,
};

function repositories(owner, args) {
  let list = owner.repos || [];
  if (args.isArchived !== undefined && args.isArchived !== null) list = list.filter((r) => r.isArchived === args.isArchived);
  if (args.privacy) list = list.filter((r) => r.isPrivate === (args.privacy === 'PRIVATE'));
  if (args.visibility) list = list.filter((r) => (r.isPrivate ? 'PRIVATE' : 'PUBLIC') === args.visibility);
  return page(ordered(list, args.orderBy, REPO_ORDER), args);
}

const common = {
  avatarUrl: (o, args, ctx) => avatarUrl(ctx, o, args),
  url: (o, _, ctx) => webUrl(ctx, o.login),
  resourcePath: (o) => `/${o.login}`,
};

const ownerFields = {
  repositories: (o, args) => repositories(o, args),
  repository: (o, { name }, ctx) => ctx.world.repository(o.login, name),
  projectsV2: (o, args) => {
    let list = o.boards || [];
    if (args.query) list = list.filter((b) => b.title.toLowerCase().includes(args.query.toLowerCase()));
    return page(list, args);
  },
  projectV2: (o, { number }) => (o.boards || []).find((b) => b.number === number) || null,
};

module.exports = {
  User: Object.assign({}, common, ownerFields, {
    isViewer: (u, _, ctx) => u.login === ctx.viewerLogin,
    email: (u) => u.email || '',
    organizations: (u, args, ctx) => page(ctx.world.organizationsOf(u.login), args),
    organization: (u, { login }, ctx) => ctx.world.organizationsOf(u.login).find((o) => o.login.toLowerCase() === login.toLowerCase()) || null,
    isSiteAdmin: () => false,
    isHireable: () => false,
    isEmployee: () => false,
    pronouns: () => null,
    websiteUrl: () => null,
    twitterUsername: () => null,
    status: () => null,
  }),
  Bot: Object.assign({}, common, {
    url: (b, _, ctx) => webUrl(ctx, `apps/${b.login}`),
    resourcePath: (b) => `/apps/${b.login}`,
  }),
  Organization: Object.assign({}, common, ownerFields, {
    membersWithRole: (o, args, ctx) => {
      const result = page(o.members, args, { map: (m) => ctx.world.user(m.login) });
      for (const e of result.edges) e.role = o.members.find((m) => m.login === e.node.login).role;
      return result;
    },
    teams: (o, args) => {
      let list = o.teams;
      if (args.query) list = list.filter((t) => t.name.toLowerCase().includes(args.query.toLowerCase()) || t.slug.includes(args.query.toLowerCase()));
      if (args.userLogins) list = list.filter((t) => args.userLogins.some((l) => t.members.includes(l)));
      if (args.rootTeamsOnly) list = list.filter((t) => !t.parentTeam);
      return page(ordered(list, args.orderBy, { NAME: (t) => t.name.toLowerCase() }), args);
    },
    team: (o, { slug }) => o.teams.find((t) => t.slug === slug) || null,
    issueTypes: (o, args) => page(ordered(o.issueTypes, args.orderBy, { NAME: (t) => t.name, CREATED_AT: () => 0 }), args),
    isVerified: () => false,
    viewerIsAMember: (o, _, ctx) => o.members.some((m) => m.login === ctx.viewerLogin),
    viewerCanAdminister: (o, _, ctx) => o.members.some((m) => m.login === ctx.viewerLogin && m.role === 'ADMIN'),
    websiteUrl: () => null,
    twitterUsername: () => null,
  }),
  Team: {
    url: (t, _, ctx) => webUrl(ctx, `orgs/${t.org.login}/teams/${t.slug}`),
    resourcePath: (t) => `/orgs/${t.org.login}/teams/${t.slug}`,
    combinedSlug: (t) => `${t.org.login}/${t.slug}`,
    organization: (t) => t.org,
    avatarUrl: () => null,
    members: (t, args, ctx) => {
      let logins = t.members;
      if (args.query) logins = logins.filter((l) => l.includes(args.query.toLowerCase()));
      const result = page(logins, args, { map: (l) => ctx.world.user(l) });
      for (const e of result.edges) e.role = 'MEMBER';
      return result;
    },
    childTeams: (t, args) => page(t.org.teams.filter((c) => c.parentTeam === t), args),
    ancestors: (t, args) => page(t.parentTeam ? [t.parentTeam] : [], args),
  },
};
