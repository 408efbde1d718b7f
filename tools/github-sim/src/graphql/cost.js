'use strict';
// What a document costs, the way GitHub documents it: every connection is assumed to return
// its full first/last, each connection needs one request per parent node, the requests are
// added up, divided by 100 and rounded, with a minimum of 1. The same walk enforces GitHub's
// paging rules: first or last on every connection, each at most 100, and at most 500,000
// nodes in all.

const { Kind, getNamedType, isObjectType, isInterfaceType, isUnionType, valueFromAST } = require('graphql');

const MAX_PAGE = 100;
const MAX_NODES = 500000;

function isConnectionField(fieldDef) {
  const named = getNamedType(fieldDef.type);
  return /Connection$/.test(named.name) && fieldDef.args.some((a) => a.name === 'first') && fieldDef.args.some((a) => a.name === 'last');
}

function argValue(schemaArg, node, variables) {
  const lit = node.arguments && node.arguments.find((a) => a.name.value === schemaArg.name);
  if (!lit) return schemaArg.defaultValue;
  return valueFromAST(lit.value, schemaArg.type, variables);
}

function fieldsOf(type) {
  if (isObjectType(type) || isInterfaceType(type)) return type.getFields();
  return {};
}

// Walks the chosen operation. Returns { cost, requests, nodeCount, errors, dryRun }.
function analyse(schema, document, variables, operationName) {
  const fragments = new Map();
  let operation = null;
  for (const def of document.definitions) {
    if (def.kind === Kind.FRAGMENT_DEFINITION) fragments.set(def.name.value, def);
    else if (def.kind === Kind.OPERATION_DEFINITION) {
      if (operationName ? def.name && def.name.value === operationName : !operation) operation = def;
    }
  }
  const result = { cost: 1, requests: 0, nodeCount: 0, errors: [], dryRun: false };
  if (!operation) return result;
  const root = operation.operation === 'mutation' ? schema.getMutationType() : schema.getQueryType();

  const walk = (selectionSet, parentType, multiplier, path, seen) => {
    for (const sel of selectionSet.selections) {
      if (sel.kind === Kind.FIELD) {
        const name = sel.name.value;
        if (name.startsWith('__')) continue;
        const def = fieldsOf(parentType)[name];
        if (!def) continue;
        const key = sel.alias ? sel.alias.value : name;
        const here = path.concat(key);
        if (name === 'rateLimit' && parentType === schema.getQueryType()) {
          const dry = def.args.find((a) => a.name === 'dryRun');
          if (dry && argValue(dry, sel, variables) === true) result.dryRun = true;
        }
        let childMultiplier = multiplier;
        if (isConnectionField(def)) {
          const first = argValue(def.args.find((a) => a.name === 'first'), sel, variables);
          const last = argValue(def.args.find((a) => a.name === 'last'), sel, variables);
          const loc = sel.loc ? [{ line: sel.loc.startToken.line, column: sel.loc.startToken.column }] : undefined;
          const fail = (type, message) => result.errors.push({ type, path: here, locations: loc, message });
          let size = null;
          if (first === undefined || first === null) {
            if (last === undefined || last === null) fail('MISSING_PAGINATION_BOUNDARIES', `You must provide a \`first\` or \`last\` value to properly paginate the \`${name}\` connection.`);
            else size = last;
          } else if (last !== undefined && last !== null) {
            fail('EXCESSIVE_PAGINATION', `Passing both \`first\` and \`last\` to paginate the \`${name}\` connection is not supported.`);
          } else size = first;
          if (size !== null) {
            const which = first !== undefined && first !== null ? 'first' : 'last';
            if (size > MAX_PAGE) fail('EXCESSIVE_PAGINATION', `Requesting ${size} records on the \`${name}\` connection exceeds the \`${which}\` limit of ${MAX_PAGE} records.`);
            else if (size < 0) fail('INVALID_ARGUMENTS', `\`${which}\` on the \`${name}\` connection cannot be less than zero.`);
          }
          const page = Math.max(0, Math.min(MAX_PAGE, size || 0));
          result.requests += multiplier;
          result.nodeCount += multiplier * page;
          childMultiplier = multiplier * Math.max(1, page);
        }
        if (sel.selectionSet) walk(sel.selectionSet, getNamedType(def.type), childMultiplier, here, seen);
      } else if (sel.kind === Kind.INLINE_FRAGMENT) {
        const t = sel.typeCondition ? schema.getType(sel.typeCondition.name.value) : parentType;
        walk(sel.selectionSet, t && !isUnionType(t) ? t : parentType, multiplier, path, seen);
      } else if (sel.kind === Kind.FRAGMENT_SPREAD) {
        const frag = fragments.get(sel.name.value);
        if (!frag || seen.has(frag.name.value)) continue;
        const t = schema.getType(frag.typeCondition.name.value);
        walk(frag.selectionSet, t || parentType, multiplier, path, new Set(seen).add(frag.name.value));
      }
    }
  };
  walk(operation.selectionSet, root, 1, [], new Set());
  if (result.nodeCount > MAX_NODES) {
    result.errors.push({ type: 'MAX_NODE_LIMIT_EXCEEDED', message: `This query requests up to ${result.nodeCount.toLocaleString('en-US')} possible nodes which exceeds the maximum limit of ${MAX_NODES.toLocaleString('en-US')}.` });
  }
  result.cost = Math.max(1, Math.round(result.requests / 100));
  return result;
}

module.exports = { analyse, isConnectionField };
