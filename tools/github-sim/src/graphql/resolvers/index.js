'use strict';
// The resolvers, one module per area, merged by type name. A later area adds a module here.
// Fields without a resolver read the property of the same name; instants are kept as
// milliseconds in the world and written as GitHub's whole-second UTC text on the way out, and
// a login where an object is expected is looked up as a user or bot.

const { getNamedType, isLeafType } = require('graphql');
const { iso } = require('../../time');

const MODULES = [require('./query'), require('./owners'), require('./items'), require('./boards'), require('./git'), require('./mutations'), require('./fieldWrites'), require('./drafts'), require('./checks'), require('./issueWrites'), require('./fieldStructure'), require('./labelWrites')];

const resolvers = {};
for (const mod of MODULES) {
  for (const [type, fields] of Object.entries(mod)) resolvers[type] = Object.assign(resolvers[type] || {}, fields);
}

const TIME_SCALARS = new Set(['DateTime', 'GitTimestamp', 'PreciseDateTime']);

function convert(value, info, ctx) {
  if (value === undefined) return null;
  if (value === null) return value;
  const named = getNamedType(info.returnType);
  if (typeof value === 'number' && TIME_SCALARS.has(named.name)) return iso(value);
  if (typeof value === 'string' && !isLeafType(named)) return ctx.world.actor(value);
  return value;
}

function fieldResolver(source, args, ctx, info) {
  const typeResolvers = resolvers[info.parentType.name];
  const fn = typeResolvers && typeResolvers[info.fieldName];
  let value;
  if (fn) value = fn(source, args, ctx, info);
  else if (source !== null && typeof source === 'object') value = source[info.fieldName];
  if (value && typeof value.then === 'function') return value.then((v) => convert(v, info, ctx));
  if (Array.isArray(value)) return value.map((v) => (v instanceof Error ? v : convert(v, info, ctx)));
  return convert(value, info, ctx);
}

function typeResolver(value) {
  return value && value.__typename;
}

module.exports = { resolvers, fieldResolver, typeResolver };
