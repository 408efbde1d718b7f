'use strict';
// GET /repos/:owner/:name/git/trees/:sha: a commit's tree (by commit id or branch name), the
// whole of it with ?recursive=1, in GitHub's REST shape.

function notFound() {
  return { status: 404, body: { message: 'Not Found', documentation_url: 'https://docs.github.com/rest/git/trees#get-a-tree', status: '404' } };
}

function tree(ctx) {
  const [owner, name, revision] = ctx.params.map(decodeURIComponent);
  const repo = ctx.world.repository(owner, name);
  if (!repo || !repo.git) return notFound();
  const commit = repo.git.resolve(revision);
  if (!commit) return notFound();
  const api = ctx.api.replace(/\/$/, '');
  const recursive = ctx.query.recursive !== undefined && ctx.query.recursive !== '0' && ctx.query.recursive !== 'false';
  const entries = repo.git.treeEntries(commit, recursive).map((e) => Object.assign({}, e, {
    url: `${api}/repos/${repo.nameWithOwner}/git/${e.type === 'tree' ? 'trees' : 'blobs'}/${e.sha}`,
  }));
  return { status: 200, body: { sha: commit.oid, url: `${api}/repos/${repo.nameWithOwner}/git/trees/${commit.oid}`, tree: entries, truncated: false } };
}

module.exports = {
  routes: [{ method: 'GET', path: /^\/repos\/([^/]+)\/([^/]+)\/git\/trees\/([^/]+)$/, handler: tree }],
};
