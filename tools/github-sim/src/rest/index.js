'use strict';
// The REST routes, one module per area. A later area adds its module to ROUTE_MODULES.

const ROUTE_MODULES = [require('./users'), require('./rateLimit'), require('./git'), require('./actions'), require('./repos'), require('./pulls')];

const routes = ROUTE_MODULES.flatMap((m) => m.routes);

function match(method, path) {
  let pathMatched = false;
  for (const route of routes) {
    const m = route.path.exec(path);
    if (!m) continue;
    pathMatched = true;
    if (route.method === method) return { route, params: m.slice(1) };
  }
  return pathMatched ? { methodNotAllowed: true } : null;
}

module.exports = { match, routes };
