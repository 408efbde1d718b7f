'use strict';
// GET /rate_limit: the token's budgets. Reading it costs nothing, as on GitHub.

function resource(budget) {
  const remaining = budget.remaining();
  return { limit: budget.limit, used: budget.used, remaining, reset: Math.floor(budget.resetAt / 1000) };
}

module.exports = {
  routes: [
    {
      method: 'GET', path: /^\/rate_limit$/, free: true,
      handler: (ctx) => {
        const core = resource(ctx.token.rest);
        const graphql = resource(ctx.token.graphql);
        const other = (limit) => ({ limit, used: 0, remaining: limit, reset: core.reset });
        return {
          status: 200,
          body: {
            resources: {
              core, graphql, search: other(30), code_search: other(10), integration_manifest: other(5000),
              source_import: other(100), code_scanning_upload: other(1000), actions_runner_registration: other(10000),
              scim: other(15000), dependency_snapshots: other(100), audit_log: other(1750), code_scanning_autofix: other(10),
            },
            rate: core,
          },
        };
      },
    },
  ],
};
