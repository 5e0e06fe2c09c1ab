// Style sheets imported by the page script are emitted by the bundler beside the page.
declare module '*.css';
