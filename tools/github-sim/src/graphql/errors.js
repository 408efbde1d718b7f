'use strict';
// Errors raised while resolving, in the form GitHub reports them: a `type` beside the
// message (NOT_FOUND, INVALID_CURSOR_ARGUMENTS and the like).

const { GraphQLError } = require('graphql');

function githubError(type, message) {
  return new GraphQLError(message, { extensions: { githubType: type } });
}

function notFound(message) {
  return githubError('NOT_FOUND', message);
}

module.exports = { githubError, notFound };
