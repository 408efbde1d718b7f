'use strict';
// Draft issues on boards: their assignees as a connection of users.

const { page } = require('./util');

module.exports = {
  DraftIssue: {
    assignees: (d, args, ctx) => page(d.assignees, args, { map: (l) => ctx.world.user(l) }),
    projectV2Items: (d, args) => page(d.projectItems, args),
  },
};
