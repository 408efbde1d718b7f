'use strict';
// The root query fields.

const { notFound } = require('../errors');
const { page } = require('./util');
const { searchIssues, searchRepositories } = require('../../search');

const SEARCH_CAP = 1000;

module.exports = {
  Query: {
    viewer: (_, __, ctx) => ctx.world.user(ctx.viewerLogin),
    user: (_, { login }, ctx) => ctx.world.user(login) || Promise.reject(notFound(`Could not resolve to a User with the login of '${login}'.`)),
    organization: (_, { login }, ctx) => ctx.world.organization(login) || Promise.reject(notFound(`Could not resolve to an Organization with the login of '${login}'.`)),
    repositoryOwner: (_, { login }, ctx) => ctx.world.owner(login),
    repository: (_, { owner, name }, ctx) => ctx.world.repository(owner, name) || Promise.reject(notFound(`Could not resolve to a Repository with the name '${owner}/${name}'.`)),
    node: (_, { id }, ctx) => ctx.world.node(id) || Promise.reject(notFound(`Could not resolve to a node with the global id of '${id}'`)),
    nodes: (_, { ids }, ctx) => ids.map((id) => ctx.world.node(id) || notFound(`Could not resolve to a node with the global id of '${id}'`)),
    rateLimit: (_, __, ctx) => ctx.rate,
    search: (_, args, ctx) => {
      const counts = { issueCount: 0, repositoryCount: 0, userCount: 0, codeCount: 0, discussionCount: 0, wikiCount: 0 };
      let list = [];
      if (args.type === 'ISSUE' || args.type === 'ISSUE_ADVANCED') {
        list = searchIssues(ctx.world, args.query, ctx.viewerLogin);
        counts.issueCount = list.length;
      } else if (args.type === 'REPOSITORY') {
        list = searchRepositories(ctx.world, args.query);
        counts.repositoryCount = list.length;
      }
      return Object.assign(page(list, args, { limit: SEARCH_CAP }), counts);
    },
  },
};
